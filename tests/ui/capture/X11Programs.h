#pragma once

// Other programs the X11 capture tests drive: xdotool for real key events
// and a small window of another program holding a selection.
#include "support/TestUtil.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb_keysyms.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace vantle::test {

inline bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Whether another client of the X server can take the whole keyboard within
// `withinMs`: nobody holds it, and no grab keeps it frozen.
inline bool keyboardFreeWithin(int withinMs) {
    vantle::X11Connection other;
    if (!other.isOpen())
        return false;
    xcb_connection_t* connection = other.get();
    return waitUntil(
        [&] {
            xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
                connection,
                xcb_grab_keyboard(connection, 0, other.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                  XCB_GRAB_MODE_ASYNC),
                nullptr);
            const bool taken = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(reply);
            if (taken) {
                xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
                xcb_flush(connection);
            }
            return taken;
        },
        withinMs);
}

// Another X client holding Ctrl+Alt with the key that makes `keysym` on the
// keyboard map in use (the plain variant, no lock), until it lets go or
// ends.
class KeysHeldByAnotherClient {
public:
    explicit KeysHeldByAnotherClient(xcb_keysym_t keysym) {
        if (!m_x11.isOpen())
            return;
        xcb_connection_t* connection = m_x11.get();
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        m_keycode = codes ? codes[0] : xcb_keycode_t(XCB_NO_SYMBOL);
        std::free(codes);
        xcb_key_symbols_free(symbols);
        if (m_keycode == XCB_NO_SYMBOL)
            return;
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, m_x11.root(), kCtrlAlt, m_keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
        m_holds = !error;
        std::free(error);
    }
    ~KeysHeldByAnotherClient() { letGo(); }
    KeysHeldByAnotherClient(const KeysHeldByAnotherClient&) = delete;
    KeysHeldByAnotherClient& operator=(const KeysHeldByAnotherClient&) = delete;

    bool holds() const { return m_holds; }
    // Lets go; the server has done so when this returns.
    void letGo() {
        if (!m_holds)
            return;
        m_holds = false;
        xcb_ungrab_key(m_x11.get(), m_keycode, m_x11.root(), kCtrlAlt);
        std::free(xcb_get_input_focus_reply(m_x11.get(), xcb_get_input_focus(m_x11.get()), nullptr));
    }

private:
    static constexpr quint16 kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    vantle::X11Connection m_x11;
    xcb_keycode_t m_keycode = XCB_NO_SYMBOL;
    bool m_holds = false;
};

// The X server's key auto-repeat, as `xset r on|off` sets it; on again
// when the scope ends (the server's default).
class AutoRepeat {
public:
    explicit AutoRepeat(bool on) { set(on); }
    ~AutoRepeat() { set(true); }
    AutoRepeat(const AutoRepeat&) = delete;
    AutoRepeat& operator=(const AutoRepeat&) = delete;

    static bool set(bool on) {
        vantle::X11Connection x11;
        if (!x11.isOpen())
            return false;
        const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_generic_error_t* error =
            xcb_request_check(x11.get(), xcb_change_keyboard_control_checked(x11.get(), XCB_KB_AUTO_REPEAT_MODE, &mode));
        const bool done = !error;
        std::free(error);
        return done;
    }
};

// Another program whose window holds `text` selected (see SelectionOwner.cpp
// for the arguments).
class SelectionOwner {
public:
    explicit SelectionOwner(
        const QString& text, int repeat = 1, const QStringList& more = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProcessEnvironment(environment);
        m_process.start(vantle::test::builtProgram(VANTLE_SELECTION_OWNER),
                        QStringList{text, QString::number(repeat)} + more);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000)) {
            const QByteArray line = m_process.readLine().trimmed();
            m_ready = line.startsWith("ready");
            m_window = line.mid(6).toULongLong();
        }
    }
    ~SelectionOwner() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_process.processId(); }
    quint32 window() const { return quint32(m_window); }

private:
    QProcess m_process;
    bool m_ready = false;
    qulonglong m_window = 0;
};

} // namespace vantle::test
