#pragma once

#include "platform/SelectedTextReader.h"

#include <QThreadPool>

namespace vantle {

// The selected text of other applications on the Linux desktop: the X11
// PRIMARY selection, and the selection in the focused text of an
// application as the accessibility bus (AT-SPI) reports it. Every
// read runs on one worker thread of its own, with time limits, so an
// application that does not answer never holds the GUI.
class X11SelectedTextReader : public SelectedTextReader {
public:
    static constexpr int kSelectionTimeoutMs = 1000;
    static constexpr int kAccessibilityCallTimeoutMs = 500;

    X11SelectedTextReader();
    ~X11SelectedTextReader() override;

    QFuture<std::optional<qint64>> frontProcessId() override;
    QFuture<std::optional<QString>> readPrimarySelection() override;
    QFuture<std::optional<QString>> readSelectedText(std::optional<qint64> processId) override;
    void activate(qint64 processId) override;

    // The two sources on their own, on the calling thread.
    static std::optional<QString> readPrimaryNow(int timeoutMs);
    static std::optional<QString> readFocusedNow(std::optional<qint64> processId);

private:
    QThreadPool m_worker;
};

} // namespace vantle
