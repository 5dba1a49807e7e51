#pragma once

#include <QObject>

namespace vantle {

// Paste from a clipboard nobody holds does nothing in every text view of the
// program: Qt's text views crash inserting it (on X11 an empty clipboard, or
// an empty selection for the middle button, offers data with no formats).
// Ctrl+V, Shift+Insert, Edit > Paste and the middle button all go this way.
class EmptyClipboardPaste : public QObject {
    Q_OBJECT
public:
    // Puts the rule on the whole application, once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EmptyClipboardPaste(QObject* parent) : QObject(parent) {}
};

} // namespace vantle
