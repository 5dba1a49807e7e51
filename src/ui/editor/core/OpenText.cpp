#include "OpenText.h"

namespace vantle {

void OpenText::edited() {
    if (m_state != State::held)
        m_state = State::pending;
}

void OpenText::saved(bool current) {
    m_hold = Hold::none;
    m_state = current ? State::clean : State::pending;
}

void OpenText::holdFor(Hold why) {
    // A conflict outranks a failed write: it waits for the user either way.
    if (m_hold != Hold::conflict)
        m_hold = why;
    m_state = State::held;
}

void OpenText::release() {
    m_hold = Hold::none;
    m_state = State::pending;
}

void OpenText::setAside() {
    m_hold = Hold::none;
    m_state = State::setAside;
}

void OpenText::reset() {
    m_hold = Hold::none;
    m_state = State::clean;
}

OpenText::Exit OpenText::exit(bool writable) const {
    if (!isUnsaved())
        return Exit::nothing;
    // A failed write is worth one more try on the way out; a conflict
    // never writes over the other program's text.
    if (writable && m_hold != Hold::conflict)
        return Exit::write;
    return Exit::setAside;
}

} // namespace vantle
