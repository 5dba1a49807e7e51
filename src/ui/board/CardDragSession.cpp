/*
 * Runs one card drag from start() to end(), with the pointer's events caught by a filter on the
 * application. A mouse move goes to moveTo(), which places the preview and tells columns when the
 * drag enters or leaves them; a left release goes through dropAt(), and Escape through cancel().
 * Both finish in end(), which reports the result and schedules the session's deletion.
 */
#include "CardDragSession.h"

#include "CardDragPreview.h"
#include "ColumnView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace vantle {

namespace {
// Clears itself when the session is deleted, also when that happens because its parent window went
// away.
QPointer<CardDragSession> g_active;
} // namespace

CardDragSession* CardDragSession::start(const QString& cardId, const QString& title, QWidget* source,
                                        const QPoint& globalPos) {
    // One drag at a time: the earlier session ends undropped before the new one installs its
    // filter.
    if (CardDragSession* running = active())
        running->cancel();
    QWidget* window = source->window();
    auto* session = new CardDragSession(cardId, window);
    session->m_preview = new CardDragPreview(title, window);
    session->m_preview->setObjectName(QStringLiteral("cardDragPreview"));
    session->m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    session->m_preview->resize(session->m_preview->sizeHint());
    // The pointer holds the tile 12 in from its corner, 18 with the shadow room: at (200, 100) in
    // the window the preview's corner is at (182, 82).
    session->m_hotSpot = QPoint(CardDragPreview::kShadowRoom + 12, CardDragPreview::kShadowRoom + 12);
    session->m_preview->show();
    session->m_preview->raise();
    g_active = session;
    qApp->installEventFilter(session);
    session->moveTo(globalPos);
    return session;
}

// An ended session still exists until its queued deletion runs, so it is left out here.
CardDragSession* CardDragSession::active() { return g_active && !g_active->m_ended ? g_active.data() : nullptr; }

CardDragPreview* CardDragSession::preview() const { return static_cast<CardDragPreview*>(m_preview.data()); }

CardDragSession::CardDragSession(QString cardId, QWidget* window)
    : QObject(window), m_cardId(std::move(cardId)), m_window(window) {
    // Scrolling moves the columns under a resting pointer, so the last position is looked up
    // again.
    connect(&m_autoScroll, &EdgeAutoScroll::scrolled, this, [this] { moveTo(m_pointer); });
}

// The preview is the window's child, not the session's, so it is deleted here. The filter is
// removed again for a session destroyed without end().
CardDragSession::~CardDragSession() {
    qApp->removeEventFilter(this);
    delete m_preview;
}

ColumnView* CardDragSession::columnAt(const QPoint& globalPos) const {
    if (!m_window)
        return nullptr;
    // The preview takes no mouse events, so it is never what lies under it.
    QWidget* widget = m_window->childAt(m_window->mapFromGlobal(globalPos));
    while (widget && !qobject_cast<ColumnView*>(widget))
        widget = widget->parentWidget();
    return static_cast<ColumnView*>(widget);
}

void CardDragSession::moveTo(const QPoint& globalPos) {
    if (m_ended || !m_window)
        return;
    if (m_preview) {
        m_preview->move(m_window->mapFromGlobal(globalPos) - m_hotSpot);
        m_preview->raise();
    }
    // Resting near the board's or a list's edge scrolls it, so a column or
    // card out of view can be reached.
    m_pointer = globalPos;
    m_autoScroll.setPointer(m_window, globalPos);
    ColumnView* over = columnAt(globalPos);
    if (over != m_over && m_over)
        m_over->cardDragLeft();
    m_over = over;
    if (m_over)
        m_over->cardDragOver(m_over->mapFromGlobal(globalPos));
}

bool CardDragSession::dropAt(const QPoint& globalPos) {
    if (m_ended)
        return false;
    // Brings the target up to date first, as the release may be at a point no move reported.
    moveTo(globalPos);
    const bool dropped = m_over && m_over->cardDropped(m_cardId, m_over->mapFromGlobal(globalPos));
    end(dropped);
    return dropped;
}

void CardDragSession::cancel() { end(false); }

void CardDragSession::end(bool dropped) {
    if (m_ended)
        return;
    // Set before the column and the listeners are called, so a call back into cancel() or dropAt()
    // does nothing.
    m_ended = true;
    m_autoScroll.stop();
    qApp->removeEventFilter(this);
    if (m_over)
        m_over->cardDragLeft();
    m_over = nullptr;
    if (m_preview)
        m_preview->hide();
    emit finished(dropped);
    // Not from inside the event being filtered; a later turn of the loop.
    QTimer::singleShot(0, this, [this] { delete this; });
}

bool CardDragSession::eventFilter(QObject* watched, QEvent* event) {
    // Taken where a widget would get them, after the window has done its
    // own bookkeeping of the pressed button.
    if (m_ended || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing another button is swallowed and the drag goes on.
        if (mouse->button() != Qt::LeftButton)
            return true;
        dropAt(mouse->globalPosition().toPoint());
        return true;
    }
    // Presses are swallowed, so no widget reacts to a second click during the drag.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace vantle
