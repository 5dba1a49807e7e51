#pragma once

// Keys an X server holds down after whoever pressed them has gone. A typist
// (xdotool) killed between a key's press and its release leaves that key
// down: the server repeats it until another key is pressed, and then takes
// the next real press of it for one more repeat, which reaches no window.
// That letter, typed later by any test on the same display, never arrives.
#include <QList>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/uio.h>

namespace vantle::test {

// The key codes the server of `connection` holds down.
inline QList<int> heldKeys(xcb_connection_t* connection) {
    QList<int> held;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply)
        return held;
    for (int code = 8; code < 256; ++code) {
        if (reply->keys[code / 8] & (1u << (code % 8)))
            held << code;
    }
    std::free(reply);
    return held;
}

// Lets go of every key the server of `connection` holds down, as the
// keyboard would (XTEST's fake release, the way xdotool sends its keys);
// whether none is held afterwards. The key codes let go go to `released`.
inline bool releaseHeldKeys(xcb_connection_t* connection, QList<int>* released = nullptr) {
    const QList<int> held = heldKeys(connection);
    if (released)
        *released = held;
    if (held.isEmpty())
        return true;
    // The request as the protocol lays it out (XTEST FakeInput); the
    // library fills in the opcodes and the length.
    static xcb_extension_t xtest{"XTEST", 0};
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xtest);
    if (!extension || !extension->present)
        return false;
    struct FakeInput {
        uint8_t majorOpcode;
        uint8_t minorOpcode;
        uint16_t length;
        uint8_t type;
        uint8_t detail;
        uint8_t pad0[2];
        uint32_t time;
        xcb_window_t root;
        uint8_t pad1[8];
        int16_t rootX;
        int16_t rootY;
        uint8_t pad2[7];
        uint8_t deviceId;
    };
    static_assert(sizeof(FakeInput) == 36);
    constexpr uint8_t kFakeInput = 2;
    for (const int code : held) {
        FakeInput request;
        std::memset(&request, 0, sizeof request);
        request.type = XCB_KEY_RELEASE;
        request.detail = uint8_t(code);
        xcb_protocol_request_t kind{2, &xtest, kFakeInput, 1};
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        const xcb_void_cookie_t cookie{xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &kind)};
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            std::free(error);
            return false;
        }
    }
    // Answered after the releases: the keymap read shows them.
    return heldKeys(connection).isEmpty();
}

// The same on `display` (DISPLAY when empty).
inline bool releaseHeldKeys(const QString& display, QList<int>* released = nullptr) {
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.toLatin1().constData(), nullptr);
    const bool freed = !xcb_connection_has_error(connection) && releaseHeldKeys(connection, released);
    xcb_disconnect(connection);
    return freed;
}

// Before a program that is typed into starts on the display that the tests
// share (DISPLAY): keys an earlier test left down are let go, and the log
// says which, since that test is the one to look at.
inline void releaseKeysLeftHeld() {
    QList<int> released;
    const bool freed = releaseHeldKeys(QString(), &released);
    if (!released.isEmpty()) {
        std::cerr << "Keys an earlier test left down on the display were let go (key codes";
        for (const int code : released)
            std::cerr << ' ' << code;
        std::cerr << ")" << (freed ? "" : ", but some are still down") << std::endl;
    }
}

// Ends a typist (xdotool) wherever it is in its keys, and lets go of the key
// it may have left down on `display`; whether no key is held then.
inline bool endTypist(QProcess& typist, const QString& display) {
    typist.kill();
    typist.waitForFinished(5000);
    return releaseHeldKeys(display);
}

} // namespace vantle::test
