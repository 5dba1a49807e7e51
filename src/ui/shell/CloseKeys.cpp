/*
 * Gives the window two shortcuts, parented to it so they are deleted with it, that work whichever
 * child has the focus.
 */
#include "CloseKeys.h"

#include <QShortcut>
#include <QWidget>

namespace vantle {

void closeWithEscapeAndCtrlW(QWidget* window) {
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

} // namespace vantle
