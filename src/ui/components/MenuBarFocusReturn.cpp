#include "MenuBarFocusReturn.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>

namespace vantle {

void MenuBarFocusReturn::install(QMenuBar* bar) {
    if (bar)
        new MenuBarFocusReturn(bar);
}

MenuBarFocusReturn::MenuBarFocusReturn(QMenuBar* bar) : QObject(bar), m_bar(bar) {
    bar->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != m_bar && !qobject_cast<QMenu*>(now) && now->window() == m_bar->window())
            m_before = now;
    });
}

bool MenuBarFocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        // Once the bar has taken the window's leaving in.
        QMetaObject::invokeMethod(this, &MenuBarFocusReturn::giveKeysBack, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void MenuBarFocusReturn::giveKeysBack() {
    // Still the bar's, not walking its menus (a menu is open again, or the
    // person came back and pressed Alt).
    if (m_bar->window()->focusWidget() != m_bar || m_bar->activeAction())
        return;
    if (!m_before || !m_before->isVisible() || !m_before->isEnabled() || m_before->window() != m_bar->window())
        return;
    // In a window without the keyboard this only marks where its keys go
    // when it has it again.
    m_before->setFocus(Qt::MenuBarFocusReason);
}

} // namespace vantle
