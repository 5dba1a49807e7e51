#include "TypingHold.h"

#include "DroppedKeySign.h"
#include "TextEditingKeys.h"

#include <QApplication>
#include <QWindow>

#include <utility>

namespace vantle {

TypingHold& TypingHold::shared() {
    static TypingHold* hold = new TypingHold(qApp); // goes with the application
    return *hold;
}

TypingHold::TypingHold(QObject* parent, int limitMs) : QObject(parent) {
    m_limit.setSingleShot(true);
    m_limit.setInterval(limitMs);
    connect(&m_limit, &QTimer::timeout, this, &TypingHold::letGo);
}

TypingHold::~TypingHold() {
    // The shared hold goes with the application, which has dropped its
    // filters by then.
    if (m_holding && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TypingHold::begin() {
    // Keys kept for a text that never came are not the new command's.
    if (!m_holding && m_kept && !m_keys.empty()) {
        m_keys.clear();
        DroppedKeySign::give();
    }
    ++m_holds;
    m_claimed = false;
    m_kept = false;
    m_limit.start();
    if (std::exchange(m_holding, true))
        return;
    qApp->installEventFilter(this);
}

void TypingHold::holdWhile(const std::function<QCoro::Task<void>()>& command) {
    begin();
    ++m_running;
    QCoro::connect(command(), this, [this] {
        --m_running;
        endUnlessClaimed();
    });
}

void TypingHold::endUnlessClaimed() {
    if (m_claimed || m_running > 0 || !(m_holding || m_kept))
        return;
    stop();
    typeIntoFocusedText();
}

void TypingHold::unclaim(quint64 hold) {
    if (hold != m_holds)
        return;
    m_claimed = false;
    endUnlessClaimed();
}

void TypingHold::stop() {
    if (!std::exchange(m_holding, false))
        return;
    m_limit.stop();
    qApp->removeEventFilter(this);
}

void TypingHold::letGo() {
    if (!m_holding)
        return;
    stop();
    // The text may still come: what was typed for it waits for it.
    if (m_claimed || m_running > 0) {
        m_kept = !m_keys.empty();
        return;
    }
    typeIntoFocusedText();
}

void TypingHold::typeIntoFocusedText() { typeWhereTheFocusIs(takeKeys()); }

bool TypingHold::isCommand(const QKeyEvent& key) {
    if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // Chords that edit or move in a text belong to the text that never came.
    if (TextEditingKeys::isWordDeleteKey(&key) || TextEditingKeys::isStandardEditKey(&key, true))
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        return true;
    }
}

void TypingHold::typeWhereTheFocusIs(std::vector<std::unique_ptr<QKeyEvent>> keys) {
    bool dropped = false;
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        QWidget* focus = QApplication::focusWidget();
        // A command among the keys that began a new hold takes the rest.
        if (m_holding || (focus && TextEditingKeys::isEditableText(focus)) || isCommand(*key)) {
            if (QWidget* target = focus ? focus : QApplication::activeWindow()) {
                send(target, *key);
                continue;
            }
        }
        // A list's type-ahead or a button would act on keys meant for a
        // text: they go nowhere.
        dropped = true;
    }
    if (dropped)
        DroppedKeySign::give();
}

void TypingHold::deliverTo(QWidget* text) {
    stop();
    std::vector<std::unique_ptr<QKeyEvent>> keys = takeKeys();
    const QPointer<QWidget> target(text);
    QWidget* const focus = QApplication::focusWidget();
    auto next = keys.begin();
    // Until a key takes the keyboard elsewhere (a section's chord, Tab), or
    // the text goes with the keys meant for it.
    for (; next != keys.end() && target && QApplication::focusWidget() == focus; ++next)
        send(target, **next);
    keys.erase(keys.begin(), next);
    typeWhereTheFocusIs(std::move(keys));
}

std::vector<std::unique_ptr<QKeyEvent>> TypingHold::takeKeys() {
    m_claimed = false;
    m_kept = false;
    return std::exchange(m_keys, {});
}

void TypingHold::send(QWidget* target, const QKeyEvent& key) {
    // Sent, not posted: a chord among the keys is offered to the target
    // first and reaches a shortcut only if the target leaves it, as when
    // typed.
    const std::unique_ptr<QEvent> press(key.clone());
    QCoreApplication::sendEvent(target, press.get());
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                      ushort(key.count()));
    QCoreApplication::sendEvent(target, &release);
}

void TypingHold::release() {
    if (!m_holding && m_keys.empty())
        return;
    stop();
    // Each key where the focus is when it comes, as if typed now: a Tab
    // among them takes the keys after it along.
    const std::vector<std::unique_ptr<QKeyEvent>> keys = takeKeys();
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        QWidget* focus = QApplication::focusWidget();
        if (QWidget* target = focus ? focus : QApplication::activeWindow())
            send(target, *key);
    }
}

bool TypingHold::eventFilter(QObject* watched, QEvent* event) {
    const bool onScreen = watched->isWindowType() || watched->isWidgetType();
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as a key for the text: no shortcut acts on it now, and its
        // press comes to be held with the letters.
        if (onScreen) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // The window hears a key first; holding it there keeps it from
        // every widget in it.
        if (!onScreen)
            break;
        m_keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())));
        return true;
    case QEvent::KeyRelease:
        if (onScreen)
            return true; // its press is held, or was a shortcut's
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The click is the person's own move: keys typed after it go where
        // it puts them, and none typed before it lands there unseen.
        letGo();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantle
