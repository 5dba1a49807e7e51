#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace vantle {

// What another application shows and has selected. The answers are computed
// away from the GUI thread; a test replaces the reader. Empty texts are
// none; blanks are kept.
class SelectedTextReader {
public:
    virtual ~SelectedTextReader() = default;

    // The process id of the application in front, when there is one.
    virtual QFuture<std::optional<qint64>> frontProcessId() = 0;
    // The desktop's PRIMARY selection: what was last selected anywhere. The
    // display server gives it to every program, so it needs no trust.
    virtual QFuture<std::optional<QString>> readPrimarySelection() = 0;
    // The selected text in the focused element of that application (none:
    // of the one in front), read over the accessibility bus, which needs
    // trust.
    virtual QFuture<std::optional<QString>> readSelectedText(std::optional<qint64> processId) = 0;
    // Brings that application's window to the front.
    virtual void activate(qint64 processId) = 0;
};

} // namespace vantle
