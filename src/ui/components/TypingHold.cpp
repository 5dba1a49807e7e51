#include "TypingHold.h"

#include <QApplication>
#include <QWindow>

namespace vantle {

TypingHold& TypingHold::shared() {
    static TypingHold* hold = new TypingHold(qApp); // goes with the application
    return *hold;
}

TypingHold::TypingHold(QObject* parent, int limitMs) : QObject(parent) {
    m_limit.setSingleShot(true);
    m_limit.setInterval(limitMs);
    connect(&m_limit, &QTimer::timeout, this, &TypingHold::release);
}

TypingHold::~TypingHold() {
    // The shared hold goes with the application, which has dropped its
    // filters by then.
    if (m_holding && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TypingHold::begin() {
    m_claimed = false;
    m_limit.start();
    if (std::exchange(m_holding, true))
        return;
    qApp->installEventFilter(this);
}

void TypingHold::holdWhile(const std::function<QCoro::Task<void>()>& command) {
    begin();
    QCoro::connect(command(), this, [this] { endUnlessClaimed(); });
}

void TypingHold::endUnlessClaimed() {
    if (m_holding && !m_claimed)
        release();
}

void TypingHold::stop() {
    if (!std::exchange(m_holding, false))
        return;
    m_limit.stop();
    m_claimed = false;
    qApp->removeEventFilter(this);
}

void TypingHold::deliverTo(QWidget* text) {
    stop();
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(m_keys);
    m_keys.clear();
    const QPointer<QWidget> target(text);
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        if (!target)
            return; // gone with the keys meant for it
        send(target, *key);
    }
}

void TypingHold::send(QWidget* target, const QKeyEvent& key) {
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
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(m_keys);
    m_keys.clear();
    for (const std::unique_ptr<QKeyEvent>& key : keys) {
        QWidget* focus = QApplication::focusWidget();
        if (QWidget* target = focus ? focus : QApplication::activeWindow())
            send(target, *key);
    }
}

bool TypingHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The window hears a key first; holding it there keeps it from
        // every widget in it.
        if (!watched->isWindowType() && !watched->isWidgetType())
            break;
        m_keys.push_back(std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone())));
        return true;
    }
    case QEvent::KeyRelease:
        if (watched->isWindowType() || watched->isWidgetType())
            return true; // its press is held, or was a shortcut's
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // What was typed before the click goes before it.
        release();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantle
