/*
 * An event filter on the application object sees key presses and mouse releases before their
 * receivers do. It swallows one only when it would paste, its receiver is a text view and the
 * clipboard concerned offers no formats; the rest pass on unchanged.
 */
#include "EmptyClipboardPaste.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantle {

namespace {

// The text view `watched` is, or whose viewport it is.
const QAbstractScrollArea* textView(QObject* watched, bool viewport) {
    // Key events reach the view itself, while mouse events reach its viewport, a child of the
    // view.
    QObject* view = viewport ? watched->parent() : watched;
    if (!qobject_cast<QTextEdit*>(view) && !qobject_cast<QPlainTextEdit*>(view))
        return nullptr;
    const auto* area = static_cast<const QAbstractScrollArea*>(view);
    // A scroll bar can have the view as its parent too, so the parent alone does not prove that
    // `watched` is the viewport.
    return !viewport || area->viewport() == watched ? area : nullptr;
}

bool holdsNothing(QClipboard::Mode mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return !data || data->formats().isEmpty();
}

} // namespace

void EmptyClipboardPaste::install() {
    // The filter is a direct child of the application, which is how a second call finds it and
    // leaves.
    if (!qApp || qApp->findChild<EmptyClipboardPaste*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new EmptyClipboardPaste(qApp));
}

bool EmptyClipboardPaste::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && textView(watched, false) &&
            holdsNothing(QClipboard::Clipboard)) {
            // Returning true ends delivery here, so the view never starts its paste.
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection where the desktop has one.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection() && textView(watched, true) &&
            holdsNothing(QClipboard::Selection)) {
            event->accept();
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantle
