#pragma once

#include <QDialog>
#include <QPointer>

namespace vantle {

// A panel that belongs to one window: `content` in a window-modal dialog of
// the owner's window, centred on it, with a close button and no maximise or
// minimise button. Every way out (finish() from the content's own buttons,
// Escape, the window manager's close) ends it the same way: `closed` is
// emitted once, then the dialog and its content go.
class Sheet : public QDialog {
    Q_OBJECT
public:
    // Shows `content` (the sheet takes it over) over `owner`'s window. The
    // sheet's size is the content's: its fixed size when it has one, else
    // its size hint.
    static Sheet* present(QWidget* content, QWidget* owner, const QString& title = {});

    QWidget* content() const { return m_content; }
    // Closes the sheet as its own buttons do.
    void finish();

signals:
    // Once, whichever way the sheet was closed.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Sheet(QWidget* content, QWidget* owner);
    void centreOnOwner();

    QPointer<QWidget> m_content;
    bool m_closed = false;
};

} // namespace vantle
