#pragma once

// Other programs the X11 capture tests drive: xdotool for real key events
// and a small window of another program holding a selection.
#include "support/TestUtil.h"

#include "platform/x11/X11Connection.h"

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
