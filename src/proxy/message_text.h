#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace temla::korvu_sdk::detail
{

// The level shown to the application for a controller message level 0..4; 4 for anything else.
int displayLevel(int level);

// The source decoded from UTF-8, seen as fields separated by ':' (empty fields kept).
struct MessageSource {
    QString name;           // the first field
    bool has_line = false;  // whether there is a second field: the message is a script error
    QString line;           // the second field
};

// Decodes and splits the source without building a list of all its fields: only the first two are used.
MessageSource parseSource(const std::string &source);

// The i-th argument decoded from UTF-8, or `fallback` when the message has fewer arguments.
QString argOr(const std::vector<std::string> &args, std::size_t i, const QString &fallback = QString());

// The catalogue template with each (translated) argument filled in, in order, as Qt 5's QString::arg
// fills them, whichever Qt the library is built with; arguments beyond the placeholders leave the text
// as it is, without Qt's warning.
QString fillTemplate(const QString &tmpl, const std::vector<std::string> &args);

// Text of a script-error message whose code the catalogue does not know.
QString unknownScriptErrorText(int code, const std::vector<std::string> &args);

// Text body of a general-path message whose code the catalogue does not know.
QString unknownMessageText(int code, const std::vector<std::string> &args);

// The "[code] text" frame of general-path messages.
QString frameText(int code, const QString &text);

}  // namespace temla::korvu_sdk::detail
