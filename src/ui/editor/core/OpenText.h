#pragma once

#include <QtGlobal>

namespace vantle {

// Where the open file's typed text stands. Every way of leaving the text
// (another file, closing, quit) asks `exit` what to do with it, so typed
// text always ends on disk, visibly held with a way to keep it, or set
// aside in a copy beside its file; never only in memory.
class OpenText {
public:
    enum class State : quint8 {
        clean,    // what the disk holds
        pending,  // typed, the autosave is due
        saving,   // the write runs
        held,     // kept on screen: a write failed, or another program changed the file
        setAside, // written beside the file as "name (unsaved).md"
    };
    // Why held text waits: a failed write is tried again; a conflict waits
    // for the user's choice.
    enum class Hold : quint8 { none, failedWrite, conflict };
    enum class Exit : quint8 { nothing, write, setAside };

    State state() const { return m_state; }
    Hold hold() const { return m_hold; }
    bool isUnsaved() const {
        return m_state == State::pending || m_state == State::saving || m_state == State::held;
    }
    bool isHeld() const { return m_state == State::held; }
    bool isConflict() const { return m_hold == Hold::conflict; }

    // A key or command changed the text; held text stays held.
    void edited();
    void beginSave() { m_state = State::saving; }
    // The write went through; `current` when the text has not changed since.
    void saved(bool current);
    void holdFor(Hold why);
    // The user chose to keep the held text: it is due for writing again.
    void release();
    void setAside();
    void reset();

    // What leaving the text must do. `writable`: the file's path is known,
    // its text was read, and nothing stands against a write.
    Exit exit(bool writable) const;

private:
    State m_state = State::clean;
    Hold m_hold = Hold::none;
};

} // namespace vantle
