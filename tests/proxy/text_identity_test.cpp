// Every text the library makes, against one stored table that the Qt 5 and the Qt 6 build must both
// reproduce byte for byte: the catalogue in both forms, the texts the robot-message dispatch makes from
// templates and arguments (one message per catalogue code, and the argument forms where QString::arg
// could differ: several arguments, %L, surplus arguments, arguments that bring placeholders), the
// signals' other text arguments, the mode names and the log lines.
//
// The table is tests/proxy/expected_texts.tsv: "<kind>\t<key>\t<text>" per line, with backslash, tab
// and line feed written as \\, \t and \n. After a deliberate change of a text, write the table anew with
//   ROBOT_PROXY_WRITE_TEXTS=<path> ctest --preset default -R TextIdentity
// and review the difference.

#include <QFile>
#include <QVariant>

#include <cstdlib>
#include <string>
#include <vector>

#include "korvu_sdk/korvu_exception.h"
#include "robot_proxy/error_code.h"
#include "robot_proxy/mode_names.h"
#include "sim_fixture.h"

namespace proxy_test
{
namespace
{

using temla::common_interface::KorvuException;
using temla::common_interface::OperationalModeType;
using temla::common_interface::RobotModeType;
using temla::common_interface::SafetyModeType;

std::string escaped(const QString &text)
{
    std::string out;
    for (const char c : text.toStdString()) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string describeArg(const QVariant &arg)
{
    if (arg.userType() == qMetaTypeId<RobotMsg>()) {
        return "<record>";
    }
    return escaped(arg.toString());
}

// Arguments for a template with `placeholders` placeholders, and one more than it takes.
std::vector<std::string> argumentsFor(const QString &tmpl)
{
    std::vector<std::string> args;
    for (int n = 1; tmpl.contains(QStringLiteral("%%1").arg(n)); ++n) {
        args.push_back("a" + std::to_string(n));
    }
    args.push_back("surplus");
    return args;
}

class TextIdentity : public SimFixture
{
protected:
    void add(const std::string &kind, const std::string &key, const std::string &text)
    {
        lines.push_back(kind + '\t' + key + '\t' + text);
    }

    // Dispatches one batch and adds every signal the proxy emits and every log line it writes.
    void dispatch(const std::string &key, std::vector<RobotMsg> batch)
    {
        recorder->clear();
        LogCapture::clear();
        auto parser = batchOf(std::move(batch));
        try {
            proxy->robotMessageCallback(parser);
        } catch (const KorvuException &e) {
            add("thrown", key, e.what());
        }
        for (const auto &entry : recorder->all()) {
            std::string text = entry.signature.toStdString();
            for (const auto &arg : entry.args) {
                text += " | " + describeArg(arg);
            }
            add("signal", key, text);
        }
        for (const auto &line : LogCapture::snapshot()) {
            add("log", key, escaped(QString::fromStdString(line.text)));
        }
    }

    void addCatalogue()
    {
        const auto map = ErrorCode::snapshot();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const std::string code = std::to_string(it.key());
            add("catalogue", code, escaped(it.value()));
            add("plain", code, escaped(QString::fromUtf8(temla::error_stack::errorCode2Str(it.key()))));
        }
    }

    void addModeNames()
    {
        for (int v = -2; v <= 12; ++v) {
            add("mode", std::to_string(v), toString(static_cast<RobotModeType>(v)));
        }
        for (int v = -1; v <= 10; ++v) {
            add("mode", std::to_string(v), toString(static_cast<SafetyModeType>(v)));
        }
        for (const auto text : temla::common_interface::kOperationalModeTexts) {
            add("mode", "operational", std::string(text));
        }
        for (const auto text : temla::common_interface::kRuntimeStateTexts) {
            add("mode", "runtime", std::string(text));
        }
    }

    // One message per catalogue code with as many arguments as its template takes and one more.
    void addCatalogueDispatch()
    {
        const auto map = ErrorCode::snapshot();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            dispatch(std::to_string(it.key()), {message(it.key(), 3, "robot1", argumentsFor(it.value()))});
        }
    }

    // The argument forms where filling a template could differ between Qt versions.
    void addArgumentForms()
    {
        const std::vector<std::pair<std::string, RobotMsg>> cases = {
            {"several", message(30449, 3, "robot1", {"1", "2", "75", "0.5"})},
            {"fewer", message(30449, 3, "robot1", {"1"})},
            {"none", message(30449, 3, "robot1")},
            {"surplus", message(10001, 3, "robot1", {"3", "x", "y", "z"})},
            {"brings-L", message(30307, 3, "robot1", {"%L2", "x"})},
            {"brings-next", message(30307, 3, "robot1", {"%2 and %1", "b", "c"})},
            {"brings-zero-padded", message(30307, 3, "robot1", {"%02", "b"})},
            {"brings-large", message(30307, 3, "robot1", {"%99 %100", "b", "c"})},
            {"brings-other-digit", message(30307, 3, "robot1", {"%\xd9\xa3 %5", "b", "c"})},
            {"brings-percent", message(30307, 3, "robot1", {"50%", "60%"})},
            {"locale-number", message(30307, 3, "robot1", {"1234567.5", "-0"})},
            {"unicode", message(30042, 3, "robot1", {"\xc3\xa4", "80"})},
            {"popup", message(20001, 1, "robot1", {"X"})},
            {"axis", message(11010, 0, "robot1", {"3"})},
            {"script", message(30307, 3, "robot1:42", {"%L2", "x"})},
            {"script-unknown", message(99999, 3, "robot1:7", {"A", "%1"})},
            {"unknown", message(99999, 0, "robot1", {"A", "%L1", "B"})},
            {"unknown-bare", message(99998, 0, "robot1")},
            {"popup-own", message(1, 1, "robot1", {"Title %1", "Body", "2"})},
            {"dismiss-bad", message(6, 3, "robot1", {"x"})},
            {"dismiss-missing", message(6, 3, "robot1")},
            {"mode-bad", message(30045, 3, "robot1", {"RobotModeType.Unkown"})},
            {"safety-bad", message(30039, 3, "robot1", {"safe"})},
            {"operational-bad", message(30027, 3, "robot1", {"Manual"})},
            {"slow-bad", message(30307, 3, "robot1", {"fast"})},
        };
        for (const auto &[key, msg] : cases) {
            dispatch(key, {msg});
        }
    }

    std::vector<std::string> lines;
    std::unique_ptr<SignalRecorder> recorder;
};

TEST_F(TextIdentity, EveryTextAsStored)
{
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    recorder = std::make_unique<SignalRecorder>(proxy.get());

    addCatalogue();
    addModeNames();
    addCatalogueDispatch();
    addArgumentForms();
    LogCapture::clear();
    proxy->selectRobot(7);
    for (const auto &line : LogCapture::snapshot()) {
        add("log", "select", escaped(QString::fromStdString(line.text)));
    }

    std::string actual;
    for (const auto &line : lines) {
        actual += line + '\n';
    }
    if (const char *path = std::getenv("ROBOT_PROXY_WRITE_TEXTS")) {
        QFile out(QString::fromLocal8Bit(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual.data(), static_cast<qint64>(actual.size()));
    }

    QFile stored(QStringLiteral(EXPECTED_TEXTS));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << EXPECTED_TEXTS;
    const QList<QByteArray> expected = stored.readAll().split('\n');
    ASSERT_FALSE(expected.isEmpty());
    // Line by line, so that a failure names the texts that differ.
    int differences = 0;
    const int count = std::max(static_cast<int>(lines.size()), static_cast<int>(expected.size()) - 1);
    for (int i = 0; i < count && differences < 20; ++i) {
        const std::string want = i < expected.size() - 1 ? expected[i].toStdString() : "<none>";
        const std::string got = i < static_cast<int>(lines.size()) ? lines[i] : "<none>";
        if (want != got) {
            ++differences;
            ADD_FAILURE() << "line " << i + 1 << "\n  stored: " << want << "\n  made:   " << got;
        }
    }
    EXPECT_EQ(lines.size() + 1, static_cast<std::size_t>(expected.size()));
}

}  // namespace
}  // namespace proxy_test
