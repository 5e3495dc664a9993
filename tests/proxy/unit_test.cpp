// Pieces of the proxy that need no controller: escape decoding, the signal list, the SDK log
// forwarding, the catalogue lookup and the meta-type registrations.

#include <QDebug>
#include <QMetaMethod>
#include <QMetaType>

#include <gtest/gtest.h>

#include <mutex>

#include "message_text.h"
#include "proxy_support.h"
#include "robot_proxy/robot_proxy.h"
#include "sdk_handlers.h"
#include "test_support/log_capture.h"

namespace proxy_test
{
namespace
{

using temla::korvu_sdk::RobotProxy;
using temla::korvu_sdk::unescape;

TEST(Unescape, DecodesTheControllerEscapes)
{
    // Each pair is an input and the decoded output. An unknown escape such as backslash-q drops
    // both characters. A lone or trailing backslash is kept. An escaped double quote is dropped
    // like an unknown escape, so the quoted case loses its quotes. In the backslash-backslash-n
    // case the escaped backslash is read first, so the n after it stays a plain letter.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"}, {"a\\nb", "a\nb"},
        {"a\\tb", "a\tb"},  {"a\\\\b", "a\\b"},
        {"a\\qb", "ab"},    {"end\\", "end\\"},
        {"\\\\n", "\\n"},   {"\\", "\\"},
        {"", ""},           {"\\\"quoted\\\"", "quoted"},
    };
    for (const auto &[input, output] : cases) {
        EXPECT_EQ(unescape(input), output) << input;
    }
}

// The dispatch splits the source and frames the text by hand; the answers must be those of QString::split
// and of the "[%1] %2" pattern.
TEST(MessageText, SourceFieldsAndFrameAsQtMakesThem)
{
    using namespace temla::korvu_sdk::detail;
    for (const char *source : {"robot1", "", "robot1:42", "r:7:x", ":", "a::", "::3", "rob\xc3\xa9t:9"}) {
        const QStringList fields = QString::fromStdString(source).split(QLatin1Char(':'));
        const MessageSource parsed = parseSource(source);
        EXPECT_EQ(parsed.name, fields[0]) << source;
        EXPECT_EQ(parsed.has_line, fields.size() > 1) << source;
        EXPECT_EQ(parsed.line, fields.value(1)) << source;
    }
    // The int extremes check the hand-built number text. The text "%1 %" checks that the message
    // is inserted as it is: the two-argument arg fills both places in one pass and never rescans
    // what it inserted.
    for (const int code : {0, 7, 10001, -1, 2147483647, -2147483647 - 1}) {
        for (const QString &text :
             {QString(), QStringLiteral("joint3 error: over current"), QStringLiteral("%1 %")}) {
            EXPECT_EQ(frameText(code, text), QStringLiteral("[%1] %2").arg(QString::number(code), text))
                << code;
        }
    }
}

// Filling a template must give what QString::arg gives applied once per argument, and a controller that
// sends more arguments than placeholders must not make Qt warn once per message.
TEST(MessageText, TemplatesFillAsQtArgWithoutWarningsForSurplusArguments)
{
    using namespace temla::korvu_sdk::detail;
    // Expected values come from chaining arg, and each call fills the lowest-numbered placeholder
    // left, including one the previous argument brought in. For "%1" with three arguments the
    // chain gives "brings %1 along", then "brings filled along", and "surplus" finds no
    // placeholder. For "%2 before %1", a fills %1, b fills %2 and c is surplus.
    const std::vector<std::pair<QString, std::vector<std::string>>> cases = {
        {QStringLiteral("joint%1 error: over current"), {"3"}},
        {QStringLiteral("joint%1 error: over current"), {"3", "surplus", "more"}},
        {QStringLiteral("no placeholder"), {"a", "b"}},
        {QStringLiteral("%2 before %1"), {"a", "b", "c"}},
        {QStringLiteral("Slow down level changed to %1(%2%)"), {"2", "50", "x"}},
        {QStringLiteral("left %1 %3"), {"a"}},
        {QStringLiteral("%1"), {"brings %1 along", "filled", "surplus"}},
        {QStringLiteral("%L1 and %01 and %99 and %"), {"a", "b", "c", "d"}},
        {QStringLiteral("trailing %"), {"a"}},
        {QStringLiteral("%L"), {"a"}},
        {QStringLiteral("%0 %1%0 %L0"), {"a", "b"}},
        {QStringLiteral("%100 %L10"), {"a", "b", "c"}},
    };
    for (const auto &[tmpl, args] : cases) {
        QString expected = tmpl;
        for (const auto &arg : args) {
            expected = expected.arg(QString::fromStdString(arg));
        }
        // The capture is cleared after the expected value is built, because chaining arg over
        // surplus arguments makes Qt itself warn. Only fillTemplate's own warnings may be counted.
        test_support::LogCapture::clear();
        EXPECT_EQ(fillTemplate(tmpl, args), expected) << tmpl.toStdString();
        EXPECT_EQ(test_support::LogCapture::countContaining("QString::arg"), 0) << tmpl.toStdString();
    }
    // A digit of another script counts as Qt 5's arg counts it, on Qt 6 too (whose arg takes ASCII only).
    EXPECT_EQ(fillTemplate(QString::fromUtf8("arabic digit %\xd9\xa3 %4"), {"a", "b"}),
              QStringLiteral("arabic digit a b"));
}

TEST(ProxyMetaObject, SignalsInDeclaredOrder)
{
    const std::vector<const char *> expected = {
        "connected(QString,int)",
        "disconnected()",
        "logined(bool)",
        "popup(int,int,QString,QString,int)",
        "popupAxisError(int,int,QString,QString,int,QString)",
        "popupDismiss(QString)",
        "popupDismissById(int)",
        "systemHalt(QString)",
        "scriptError(QString)",
        "scriptError(int,QString)",
        "scriptError2(QString,QString)",
        "variableUpdate(QString,QString)",
        "runtimeStateChanged(RuntimeState)",
        "freedriveEnabled(int,bool)",
        "robotMessageRecieved(int,QString,int,int,QString)",
        "robotMessageRecieved(int,QString,int,RobotMsg)",
        "operationalModeChanged(int,OperationalModeType)",
        "linkModeChanged(int,bool)",
        "safetyModeChanged(int,SafetyModeType)",
        "robotModeChanged(int,RobotModeType)",
        "robotTypeChanged(QString,QString)",
        "slowDownChanged(int,int)",
        "runtimeContextUpdated(int,int,int,QString)",
        "interpContextUpdated(int,int,int,QString)",
        "taskDeleted(int)",
        "icmStatusChanged(bool)",
        "pnioDeviceChanged(QString)",
        "pnioNetworkChanged(QString,QString,QString)",
        "sigEipConnectionStatusChanged(int)",
        "teachPendantEnabledChanged(bool)",
        "modbusSignalCreated(QString)",
        "modbusSignalRemoved(QString)",
        "jointMovedDuringPoweroff(int)",
        "robotCollisionOccurred(int,QString)",
        "robotToolSensorChanged(int,QString)",
        "robotToolSensorRemoved(int)",
        "robotToolSensorStatusChanged(int,bool)",
        "programLoaded(int,QString)",
    };
    const QMetaObject &meta = RobotProxy::staticMetaObject;
    EXPECT_STREQ(meta.className(), "temla::korvu_sdk::RobotProxy");
    // Only methods that RobotProxy declares itself lie past methodOffset, so the class must add
    // exactly these signals and no slots or invokables. The check goes by index, so the order
    // matters, and that includes the overloads such as the two scriptError signals.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + static_cast<int>(i));
        EXPECT_EQ(method.methodType(), QMetaMethod::Signal) << i;
        EXPECT_EQ(method.methodSignature().toStdString(), expected[i]) << i;
    }
    // RobotProxy adds no properties or enumerators of its own.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    EXPECT_EQ(meta.enumeratorCount(), meta.enumeratorOffset());
    // parameterNames reports the names written in the signal declaration, so renaming a parameter
    // breaks this check.
    EXPECT_EQ(meta.method(meta.indexOfSignal("popup(int,int,QString,QString,int)")).parameterNames(),
              (QList<QByteArray>{"robot_index", "level", "title", "msg", "mode"}));
}

TEST(SdkLog, LevelsMapToQtSeverities)
{
    LogCapture::clear();
    // SDK levels 0 to 5 map onto four Qt types, and each end of the range shares a type with its
    // neighbour. Levels 7 and -1 fall outside and must log nothing, which the size check below
    // relies on.
    const std::vector<std::pair<int, QtMsgType>> cases = {
        {0, QtCriticalMsg}, {1, QtCriticalMsg}, {2, QtWarningMsg},
        {3, QtInfoMsg},     {4, QtDebugMsg},    {5, QtDebugMsg},
    };
    for (const auto &[level, type] : cases) {
        temla::korvu_sdk::detail::forwardSdkLog(level, "sdk_file.cpp", 40 + level,
                                                "line " + std::to_string(level));
    }
    temla::korvu_sdk::detail::forwardSdkLog(7, "sdk_file.cpp", 1, "never");
    temla::korvu_sdk::detail::forwardSdkLog(-1, "sdk_file.cpp", 1, "never");
    const auto lines = LogCapture::snapshot();
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i].type, cases[i].second) << i;
        EXPECT_EQ(lines[i].text, "line " + std::to_string(cases[i].first));
        EXPECT_EQ(lines[i].file, "sdk_file.cpp");
        EXPECT_EQ(lines[i].line, 40 + cases[i].first);
        // Forwarded lines carry no category of their own, so Qt reports them under "default".
        EXPECT_EQ(lines[i].category, "default");
    }
}

// The application routes the library's lines (its own and the forwarded SDK ones) to its handler and
// keeps its own lines; without a handler they go to Qt's logger as before.
TEST(LibraryLog, HandlerTakesTheLibrarysLinesOnly)
{
    RobotProxy proxy;
    struct Routed {
        QtMsgType type;
        std::string text;
        std::string category;
    };
    std::vector<Routed> routed;
    // Guards routed in case the handler is called on a thread other than the test's.
    std::mutex mutex;
    RobotProxy::setLogHandler([&](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        std::lock_guard<std::mutex> lock(mutex);
        routed.push_back({type, text.toStdString(), context.category ? context.category : ""});
    });
    LogCapture::clear();
    // With no robot list, index 5 is out of range, so selectRobot returns -1 and logs the warning
    // checked below.
    EXPECT_EQ(proxy.selectRobot(5), -1);
    temla::korvu_sdk::detail::forwardSdkLog(2, "sdk_file.cpp", 7, "sdk line");
    // The test logs this line itself, so it is an application line that must bypass the handler
    // and land in LogCapture.
    qWarning() << "application line";
    // The handler is cleared before the checks, so later lines, including those of the second
    // selectRobot, go to Qt's logger.
    RobotProxy::setLogHandler(nullptr);

    // The doubled spaces are part of the expected text and must match exactly.
    const std::string warning = "RobotProxy select robot of  5  out of range(0,  0 )";
    // Only the selectRobot warning and the forwarded SDK line reach the handler, in that order.
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0].type, QtWarningMsg);
    EXPECT_EQ(routed[0].text, warning);
    EXPECT_EQ(routed[0].category, "default");
    EXPECT_EQ(routed[1].text, "sdk line");
    const auto lines = LogCapture::snapshot();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "application line");

    // Without a handler, the same line reaches Qt's logger as it always did.
    EXPECT_EQ(proxy.selectRobot(5), -1);
    EXPECT_EQ(LogCapture::count(warning), 1);
}

// Looks up a registered meta type by name; an unknown name gives QMetaType::UnknownType.
int typeIdByName(const char *name)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 looks types up by name through QMetaType::fromName; QMetaType::type is deprecated there.
    return QMetaType::fromName(name).id();
#else
    return QMetaType::type(name);
#endif
}

TEST(ProxyConstruction, RegistersTheMetaTypesAndTheCatalogue)
{
    RobotProxy proxy;
    // Once a RobotProxy exists, both the short names used in the signal signatures and the fully
    // qualified names must be registered.
    for (const char *name :
         {"OperationalModeType", "RobotModeType", "SafetyModeType", "RuntimeState", "RobotMsg",
          "temla::common_interface::OperationalModeType", "temla::common_interface::RobotModeType",
          "temla::common_interface::SafetyModeType", "temla::common_interface::RuntimeState"}) {
        EXPECT_NE(typeIdByName(name), QMetaType::UnknownType) << name;
    }
    // The short name resolves to the same id as the qualified type.
    EXPECT_EQ(typeIdByName("RobotModeType"), qMetaTypeId<temla::common_interface::RobotModeType>());
    // The catalogue text comes back with its placeholder unfilled. Codes outside the catalogue,
    // negative ones included, give the fallback text.
    EXPECT_EQ(proxy.getErrorCodeMsg(10001), QString("joint%1 error: over current"));
    EXPECT_EQ(proxy.getErrorCodeMsg(99999), QString("Max error code"));
    EXPECT_EQ(proxy.getErrorCodeMsg(-1), QString("Max error code"));
    EXPECT_FALSE(proxy.hasConnected());
    EXPECT_FALSE(proxy.hasLogined());
    EXPECT_EQ(proxy.getRobotIndex(), -1);
    EXPECT_TRUE(proxy.getRobotName().isEmpty());
    // Without a connection, sending an empty script returns 1 and getScript stays empty.
    EXPECT_EQ(proxy.sendScript(""), 1);
    EXPECT_EQ(proxy.getScript(), "");
}

TEST(ProxyConstruction, DHFallsBackToZerosWhenTheControllerFails)
{
    RobotProxy proxy;
    // With no controller, getDH still returns all five parameter sets, each holding six zeros,
    // rather than an empty map.
    const auto dh = proxy.getDH(true);
    ASSERT_EQ(dh.size(), 5u);
    for (const char *key : {"a", "d", "alpha", "theta", "beta"}) {
        ASSERT_EQ(dh.count(key), 1u) << key;
        EXPECT_EQ(dh.at(key), std::vector<double>(6, 0.0)) << key;
    }
}

}  // namespace
}  // namespace proxy_test
