#pragma once

#include <QCoroTask>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vantle {

// Keys typed right after a command that opens a text (a new note, a note
// opened for typing, the files' search field), before that text can take
// them: held from every window of the program, in order, and typed into the
// text once it has the keyboard and its caret stands where typing goes.
// Without the hold the first keys reach whatever had the focus, or the text
// before its caret is placed.
//
// Shortcuts still act while keys are held. A click ends the hold: the keys
// typed before it go where the focus is, so nothing typed changes order
// with the click. A hold that nothing ends lets its keys go to the focus
// after holdLimitMs.
class TypingHold : public QObject {
    Q_OBJECT
public:
    static constexpr int holdLimitMs = 8000;

    // The program's one hold.
    static TypingHold& shared();

    explicit TypingHold(QObject* parent = nullptr, int limitMs = holdLimitMs);
    ~TypingHold() override;

    // Starts holding keys for a text on its way (again: the hold goes on).
    void begin();
    // Holds keys while `command` opens a text; its end lets them go unless
    // the text claimed them. The command starts inside the hold, since a
    // text may claim the keys before its first wait.
    void holdWhile(const std::function<QCoro::Task<void>()>& command);
    // The text is coming: the command's end does not let the keys go.
    void claim() { m_claimed = true; }
    // The command ended: without a claim no text is coming, and the keys go
    // to the focus.
    void endUnlessClaimed();
    bool isHolding() const { return m_holding; }
    qsizetype heldCount() const { return qsizetype(m_keys.size()); }

    // Ends the hold and types what it held into `text`, which has the
    // keyboard.
    void deliverTo(QWidget* text);
    // Ends the hold; each key goes to the widget with the focus as it comes.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();
    static void send(QWidget* target, const QKeyEvent& key);

    bool m_holding = false;
    bool m_claimed = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
    QTimer m_limit;
};

} // namespace vantle
