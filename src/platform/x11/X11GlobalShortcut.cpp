#include "X11GlobalShortcut.h"

#include "X11Connection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

namespace vantle {

namespace {
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltLeft = 0xffe9;
constexpr xcb_keysym_t kSuperLeft = 0xffeb;
constexpr uint8_t kBadAccess = 10;

// The keysym of a letter or digit key of Qt's table.
std::optional<xcb_keysym_t> keysymFor(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    return std::nullopt;
}

// The modifier mask (Mod1 … Mod5) that carries `keysym` on this server.
quint16 modifierMaskFor(xcb_connection_t* connection, xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes)
        return 0;
    quint16 mask = 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply) {
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int k = 0; k < perModifier && !mask; ++k) {
                const xcb_keycode_t code = map[modifier * perModifier + k];
                for (xcb_keycode_t* c = codes; code && *c != XCB_NO_SYMBOL; ++c) {
                    if (*c == code) {
                        mask = quint16(1u << modifier);
                        break;
                    }
                }
            }
        }
        std::free(reply);
    }
    std::free(codes);
    return mask;
}
} // namespace

X11GlobalShortcut::X11GlobalShortcut(QObject* parent) : GlobalShortcut(parent) {}

X11GlobalShortcut::~X11GlobalShortcut() {
    m_notifier.reset();
    if (m_x11 && m_x11->isOpen()) {
        for (const Binding& binding : m_bindings)
            ungrab(binding);
        xcb_flush(m_x11->get());
    }
}

QList<quint16> X11GlobalShortcut::lockVariants() const {
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

void X11GlobalShortcut::ungrab(const Binding& binding) {
    for (const quint8 keycode : binding.keycodes) {
        for (const quint16 variant : lockVariants())
            xcb_ungrab_key(m_x11->get(), keycode, m_x11->root(), binding.modifiers | variant);
    }
}

void X11GlobalShortcut::unbind(const QString& name) {
    for (qsizetype i = m_bindings.size() - 1; i >= 0; --i) {
        if (m_bindings[i].name != name)
            continue;
        if (m_x11 && m_x11->isOpen())
            ungrab(m_bindings[i]);
        m_bindings.removeAt(i);
    }
    if (m_x11 && m_x11->isOpen())
        xcb_flush(m_x11->get());
}

bool X11GlobalShortcut::bind(const QString& name, QKeyCombination keys, QString* problem) {
    const QString keysText = displayText(keys);
    if (!m_x11) {
        m_x11 = std::make_unique<X11Connection>();
        if (m_x11->isOpen()) {
            xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_x11->get());
            m_numLockMask = modifierMaskFor(m_x11->get(), symbols, kNumLock);
            m_altMask = modifierMaskFor(m_x11->get(), symbols, kAltLeft);
            m_superMask = modifierMaskFor(m_x11->get(), symbols, kSuperLeft);
            xcb_key_symbols_free(symbols);
            if (!m_altMask)
                m_altMask = XCB_MOD_MASK_1;
            if (!m_superMask)
                m_superMask = XCB_MOD_MASK_4;
        }
    }
    if (!m_x11->isOpen() || !m_x11->root()) {
        *problem = QStringLiteral("There is no X11 display to take %1 from.").arg(keysText);
        return false;
    }
    xcb_connection_t* connection = m_x11->get();

    Binding binding;
    binding.name = name;
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        binding.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        binding.modifiers |= m_altMask;
    if (modifiers & Qt::ShiftModifier)
        binding.modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        binding.modifiers |= m_superMask;
    const std::optional<xcb_keysym_t> keysym = keysymFor(keys.key());
    if (keysym) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, *keysym)) {
            for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) {
                if (!binding.keycodes.contains(*c))
                    binding.keycodes << *c;
            }
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    if (binding.keycodes.isEmpty()) {
        *problem = QStringLiteral("The keyboard has no key for %1.").arg(keysText);
        return false;
    }

    // The same keys again: they are held already (grabbing them a second
    // time and letting the first go would let go of both).
    const qsizetype earlier = indexOf(name);
    if (earlier >= 0 && m_bindings[earlier].modifiers == binding.modifiers &&
        m_bindings[earlier].keycodes == binding.keycodes)
        return true;

    std::vector<xcb_void_cookie_t> cookies;
    for (const quint8 keycode : binding.keycodes) {
        for (const quint16 variant : lockVariants())
            cookies.push_back(xcb_grab_key_checked(connection, 1, m_x11->root(), binding.modifiers | variant,
                                                   keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool taken = false;
    bool failed = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            (error->error_code == kBadAccess ? taken : failed) = true;
            std::free(error);
        }
    }
    if (taken || failed) {
        // Only our own grabs go; the earlier keys of the name stay held.
        ungrab(binding);
        xcb_flush(connection);
        *problem = taken ? QStringLiteral("Another program already uses %1.").arg(keysText)
                         : QStringLiteral("The X server refused %1.").arg(keysText);
        return false;
    }
    unbind(name);
    m_bindings << binding;

    if (!m_notifier) {
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11GlobalShortcut::readEvents);
    }
    xcb_flush(connection);
    return true;
}

qsizetype X11GlobalShortcut::indexOf(const QString& name) const {
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        if (m_bindings[i].name == name)
            return i;
    }
    return -1;
}

void X11GlobalShortcut::readEvents() {
    xcb_connection_t* connection = m_x11->get();
    if (xcb_connection_has_error(connection)) {
        m_notifier->setEnabled(false);
        return;
    }
    std::vector<xcb_generic_event_t*> events;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        events.push_back(event);

    QStringList released;
    for (size_t i = 0; i < events.size(); ++i) {
        const uint8_t type = events[i]->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            continue;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(events[i]);
        for (Binding& binding : m_bindings) {
            if (!binding.keycodes.contains(key->detail))
                continue;
            if (type == XCB_KEY_PRESS) {
                binding.pressed = true;
                continue;
            }
            // Key repeat sends a release and a press with the same time.
            if (i + 1 < events.size() && (events[i + 1]->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* next = reinterpret_cast<const xcb_key_press_event_t*>(events[i + 1]);
                if (next->detail == key->detail && next->time == key->time) {
                    ++i;
                    continue;
                }
            }
            if (binding.pressed) {
                binding.pressed = false;
                released << binding.name;
            }
        }
    }
    for (xcb_generic_event_t* event : events)
        std::free(event);
    for (const QString& name : released)
        emit this->released(name);
}

} // namespace vantle
