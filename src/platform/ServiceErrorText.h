#pragma once

#include <QString>

namespace vantle {

// The text an error takes from a remote service's answer, fit for a toast or
// a hint line: one line, no markup, at most kMaxCharacters characters. A
// proxy's or server's HTML error page becomes its title (else its first line
// of text) with the status; any other text keeps its words, its line breaks
// and runs of white space becoming single blanks.
class ServiceErrorText {
public:
    static constexpr int kMaxCharacters = 200;

    // `text` is what the answer's body said: the whole body, or a message
    // member read from it. `status` is the answer's HTTP status, 0 when there
    // was none; it is added to a page whose line does not already name it.
    static QString oneLine(const QString& text, int status);

    // Whether `text` is an HTML or XML document rather than a message.
    static bool isMarkup(const QString& text);
};

} // namespace vantle
