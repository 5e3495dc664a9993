#include "message_text.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace temla::korvu_sdk::detail
{
namespace
{

// QObject::tr without the meta-object hop: the translation in the context of QObject.
QString translatedArg(const std::string &arg)
{
    return QCoreApplication::translate("QObject", arg.c_str());
}

// A placeholder as Qt 5's QString::arg reads it: a '%', an optional 'L', then one or two decimal digits
// of any script. Qt 6's arg takes ASCII digits only; filling templates here instead of with arg keeps the
// texts of both builds identical.
struct Placeholder {
    int begin;
    int end;
    int number;  // -1: no placeholder
};

Placeholder nextPlaceholder(const QString &text, int from)
{
    const int size = text.size();
    for (int i = text.indexOf(QLatin1Char('%'), from); i >= 0; i = text.indexOf(QLatin1Char('%'), i + 1)) {
        int next = i + 1;
        if (next < size && text[next] == QLatin1Char('L')) {
            ++next;
        }
        if (next >= size) {
            break;
        }
        int number = text[next].digitValue();
        if (number == -1) {
            continue;
        }
        ++next;
        if (next < size && text[next].digitValue() != -1) {
            number = 10 * number + text[next].digitValue();
            ++next;
        }
        return {i, next, number};
    }
    return {size, size, -1};
}

// Replaces every occurrence of the text's lowest placeholder with `arg`, as QString::arg does; false,
// and the text unchanged, when it has no placeholder (where arg would print a warning).
bool fillLowestPlaceholder(QString &text, const QString &arg)
{
    int lowest = -1;
    for (auto p = nextPlaceholder(text, 0); p.number >= 0; p = nextPlaceholder(text, p.end)) {
        lowest = lowest < 0 ? p.number : std::min(lowest, p.number);
    }
    if (lowest < 0) {
        return false;
    }
    QString filled;
    filled.reserve(text.size() + arg.size());
    int copied = 0;
    for (auto p = nextPlaceholder(text, 0); p.number >= 0; p = nextPlaceholder(text, p.end)) {
        if (p.number == lowest) {
            filled.append(text.constData() + copied, p.begin - copied);
            filled.append(arg);
            copied = p.end;
        }
    }
    filled.append(text.constData() + copied, text.size() - copied);
    text = filled;
    return true;
}

}  // namespace

int displayLevel(int level)
{
    static constexpr int k_display_levels[] = {3, 2, 1, 4, 0};
    const auto slot = static_cast<unsigned>(level);
    return slot < 5 ? k_display_levels[slot] : 4;
}

MessageSource parseSource(const std::string &source)
{
    MessageSource parsed;
    parsed.name = QString::fromStdString(source);
    const int first = parsed.name.indexOf(QLatin1Char(':'));
    if (first < 0) {
        return parsed;
    }
    const int second = parsed.name.indexOf(QLatin1Char(':'), first + 1);
    parsed.has_line = true;
    parsed.line = parsed.name.mid(first + 1, second < 0 ? -1 : second - first - 1);
    parsed.name.truncate(first);
    return parsed;
}

QString argOr(const std::vector<std::string> &args, std::size_t i, const QString &fallback)
{
    return i < args.size() ? QString::fromStdString(args[i]) : fallback;
}

QString fillTemplate(const QString &tmpl, const std::vector<std::string> &args)
{
    QString text = tmpl;
    for (const auto &arg : args) {
        if (!fillLowestPlaceholder(text, translatedArg(arg))) {
            break;  // an argument can bring placeholders only into a text that has one left
        }
    }
    return text;
}

QString unknownScriptErrorText(int code, const std::vector<std::string> &args)
{
    QStringList parts;
    for (const auto &arg : args) {
        parts << translatedArg(arg);
    }
    return QObject::tr("Unknown error(%1). args: {").arg(code) + parts.join(QStringLiteral(", ")) +
           QStringLiteral("}");
}

QString unknownMessageText(int code, const std::vector<std::string> &args)
{
    QString text = QObject::tr("Unknown error(%1). args: {").arg(code);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QString arg = translatedArg(args[i]);
        text += QObject::tr("param-%1 ").arg(arg);
        if (i > 0) {
            text += QStringLiteral(", ");
        }
        text += arg;
    }
    return text + QStringLiteral("}");
}

// The same text as QStringLiteral("[%1] %2").arg(QString::number(code), text), built in one allocation.
QString frameText(int code, const QString &text)
{
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), code).ptr;
    const auto length = static_cast<int>(end - digits);
    QString framed(length + 3 + text.size(), Qt::Uninitialized);
    QChar *out = framed.data();
    *out++ = QLatin1Char('[');
    out = std::copy(digits, end, out);
    *out++ = QLatin1Char(']');
    *out++ = QLatin1Char(' ');
    std::copy(text.constBegin(), text.constEnd(), out);
    return framed;
}

}  // namespace temla::korvu_sdk::detail
