/*
 * Swaps the followed session: unhooks the old session's signals, has the subclass clear rows, then
 * follow the new one.
 */
#include "session_model.h"

namespace temla::korvu_sdk::quick
{

void SessionModel::setSession(QuickSession *session)
{
    if (session == followed) {
        return;
    }
    if (followed) {
        followed->session()->disconnect(this);
    }
    clear();
    followed = session;
    if (followed) {
        follow(followed->session());
    }
    Q_EMIT sessionChanged();
}

}  // namespace temla::korvu_sdk::quick
