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
// opened for typing, the files' search field, the new-card composer),
// before that text can take them: held from every window of the program,
// in order, and typed into the text once it has the keyboard and its caret
// stands where typing goes. Without the hold the first keys reach whatever
// had the focus, or the text before its caret is placed.
//
// Chords are held with the letters: a shortcut typed among them acts where
// the letters go, in its place in the order (Ctrl+Backspace deletes the
// word before it, Ctrl+Z undoes in the new text), never on the control
// that had the keys when the command came.
//
// A click, or the limit of holdLimitMs, stops the holding: the keys typed
// after it go where the focus is. What was held waits for the command's
// text while one may still come; otherwise it goes to the focus only while
// that is a text, so held letters never drive a list's type-ahead, a button
// or a command the person never saw. Chords that are commands (Ctrl+Q,
// Ctrl+2) still act there; the other keys are dropped with a sign
// (DroppedKeySign). The same holds for the keys after one that took the
// keyboard away from the text they were given to (a section's chord).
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
    // Returns the hold claimed, for unclaim().
    quint64 claim() {
        m_claimed = true;
        return m_holds;
    }
    // The text that claimed the keys of `hold` will not take them after all
    // (it was closed, or the person went elsewhere first): they go as after
    // a command that opened no text. A later command's hold is left alone.
    void unclaim(quint64 hold);
    // The command ended: without a claim no text is coming, and the keys go
    // to the focus if it is a text.
    void endUnlessClaimed();
    bool isHolding() const { return m_holding; }
    // Whether keys wait for the command's text: held now, or kept for it
    // since a click or the limit stopped the holding.
    bool awaitsText() const { return m_holding || m_kept; }
    qsizetype heldCount() const { return qsizetype(m_keys.size()); }

    // Ends the hold and types what it held into `text`, which has the
    // keyboard; once a key among them takes the keyboard elsewhere, the rest
    // go there as if typed then.
    void deliverTo(QWidget* text);
    // Ends the hold; each key goes to the widget with the focus as it comes,
    // as if typed now (the text that took the keys has them: a Tab among
    // them takes the keys after it along).
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();
    // A click or the limit: no more keys are held; those held wait for the
    // text, or go into a focused text, or nowhere.
    void letGo();
    // The held keys, each where the focus is as it comes.
    void typeIntoFocusedText();
    // Each key to the focus as it comes when that is a text, or when the key
    // is a command; the others are dropped, with one sign for them all.
    void typeWhereTheFocusIs(std::vector<std::unique_ptr<QKeyEvent>> keys);
    // A chord that runs a command rather than edits a text.
    static bool isCommand(const QKeyEvent& key);
    // The held keys, handed out once: the hold forgets them and its claim.
    std::vector<std::unique_ptr<QKeyEvent>> takeKeys();
    static void send(QWidget* target, const QKeyEvent& key);

    bool m_holding = false;
    bool m_claimed = false;
    // Counts the commands that began holding.
    quint64 m_holds = 0;
    // A command started by holdWhile has not ended: its text may come.
    int m_running = 0;
    // Keys no longer held but kept for the text on its way.
    bool m_kept = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
    QTimer m_limit;
};

} // namespace vantle
