/*
 * Public RPC client that forwards every call to the RpcCore it hands to the KorvuApi base as core.
 * Return values from the core pass through unchanged, and the timeout setters report 0 whatever
 * they are given.
 */
#include "korvu_sdk/rpc_client.h"

#include "rpc_core.h"

namespace temla
{
namespace korvu_sdk
{

// The mode argument is ignored.
RpcClient::RpcClient(int /*mode*/) : common_interface::KorvuApi(std::make_shared<detail::RpcCore>()) {}

// The core outlives the client while API handles still hold it; its connection ends here.
RpcClient::~RpcClient()
{
    core->disconnect();
}

int RpcClient::connect(const std::string &ip, int port)
{
    return core->connect(ip, port);
}
int RpcClient::login(const std::string &user, const std::string &password)
{
    return core->login(user, password);
}
int RpcClient::logout()
{
    return core->logout();
}
int RpcClient::logout(int timeout_ms)
{
    return core->logout(timeout_ms);
}
int RpcClient::disconnect()
{
    return core->disconnect();
}
bool RpcClient::hasConnected() const
{
    return core->hasConnected();
}
bool RpcClient::hasLogined() const
{
    return core->hasLogined();
}
void RpcClient::setLogHandler(LogHandler handler)
{
    core->setLogHandler(std::move(handler));
}
void RpcClient::setEventHandler(EventHandler handler)
{
    core->setEventHandler(std::move(handler));
}

// Returns 0 for any timeout_ms; whatever range handling applies is left to the core.
int RpcClient::setRequestTimeout(int timeout_ms)
{
    core->setRequestTimeout(timeout_ms);
    return 0;
}
// Returns 0 for any timeout_ms.
int RpcClient::setLivenessTimeout(int timeout_ms)
{
    core->setLivenessTimeout(timeout_ms);
    return 0;
}

int RpcClient::setConnectTimeout(int timeout_ms)
{
    core->setConnectTimeout(timeout_ms);
    return 0;
}

int RpcClient::requestTimeout() const
{
    return core->requestTimeout();
}

// Forwards to the core's record of the last failed login.
LoginFailure RpcClient::lastLoginFailure() const
{
    return core->lastLoginFailure();
}

}  // namespace korvu_sdk
}  // namespace temla
