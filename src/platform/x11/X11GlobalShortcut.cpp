#include "X11GlobalShortcut.h"

#include "X11Connection.h"
#include "X11Keysym.h"

#include <QScopeGuard>

#include <cstdlib>
#include <utility>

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

X11GlobalShortcut::X11GlobalShortcut(QObject* parent) : GlobalShortcut(parent) {
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(kKeyHoldLimitMs);
    connect(&m_holdLimit, &QTimer::timeout, this, [this] {
        // A last call for the keys; then nobody came for them: the desktop
        // has its keyboard back.
        emit holdEnding();
        letKeyboardGo();
        m_held.clear();
    });
}

X11GlobalShortcut::~X11GlobalShortcut() {
    m_notifier.reset();
    if (m_x11 && m_x11->isOpen()) {
        if (m_holding)
            xcb_ungrab_keyboard(m_x11->get(), XCB_CURRENT_TIME);
        for (const Binding& binding : m_bindings)
            ungrab(binding);
        xcb_flush(m_x11->get());
    }
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

QList<quint16> X11GlobalShortcut::lockVariants() const {
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

void X11GlobalShortcut::ungrab(const Binding& binding) { ungrab(binding, lockVariants()); }

void X11GlobalShortcut::ungrab(const Binding& binding, const QList<quint16>& variants) {
    for (const quint8 keycode : binding.keycodes) {
        for (const quint16 variant : variants)
            xcb_ungrab_key(m_x11->get(), keycode, m_x11->root(), binding.modifiers | variant);
    }
}

void X11GlobalShortcut::readModifierMasks() {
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

X11GlobalShortcut::Binding X11GlobalShortcut::bindingFor(const QString& name, QKeyCombination keys) const {
    Binding binding;
    binding.name = name;
    binding.keys = keys;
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
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_x11->get());
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, *keysym)) {
            for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) {
                if (!binding.keycodes.contains(*c))
                    binding.keycodes << *c;
            }
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    return binding;
}

X11GlobalShortcut::GrabResult X11GlobalShortcut::grab(const Binding& binding) {
    xcb_connection_t* connection = m_x11->get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const quint8 keycode : binding.keycodes) {
        for (const quint16 variant : lockVariants())
            // The keyboard freezes at the press until this connection has
            // taken it over (holdKeyboard): no key typed right after the
            // shortcut slips past to the window in front.
            cookies.push_back(xcb_grab_key_checked(connection, 1, m_x11->root(), binding.modifiers | variant,
                                                   keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    bool taken = false;
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            (error->error_code == kBadAccess ? taken : refused) = true;
            std::free(error);
        }
    }
    if (!taken && !refused)
        return GrabResult::grabbed;
    // Only our own grabs go.
    ungrab(binding);
    xcb_flush(connection);
    return taken ? GrabResult::taken : GrabResult::refused;
}

void X11GlobalShortcut::followKeyMap() {
    // Another layout may put the letter on another key, and the locks or
    // Alt on other modifiers: the keys are taken where they are now.
    const QList<quint16> variantsBefore = lockVariants();
    readModifierMasks();
    const bool variantsChanged = lockVariants() != variantsBefore;
    QList<std::pair<QString, QString>> lostKeys;
    for (qsizetype i = m_bindings.size() - 1; i >= 0; --i) {
        Binding& binding = m_bindings[i];
        const Binding now = bindingFor(binding.name, binding.keys);
        if (!variantsChanged && now.keycodes == binding.keycodes && now.modifiers == binding.modifiers)
            continue;
        ungrab(binding, variantsBefore);
        binding.keycodes = now.keycodes;
        binding.modifiers = now.modifiers;
        // Keys that cannot be had where they are now are told as keys
        // refused at bind(), whose owner takes them again when they can be.
        const QString keysText = displayText(binding.keys);
        QString problem;
        if (binding.keycodes.isEmpty())
            problem = QStringLiteral("The keyboard has no key for %1.").arg(keysText);
        else if (const GrabResult result = grab(binding); result != GrabResult::grabbed)
            problem = refusal(result, keysText);
        if (problem.isEmpty())
            continue;
        qWarning().noquote() << "After the keyboard map changed:" << problem;
        lostKeys.append({binding.name, problem});
        m_bindings.removeAt(i);
    }
    xcb_flush(m_x11->get());
    // Told once the events in hand are done with: the owner may bind again.
    QTimer::singleShot(0, this, [this, lostKeys] {
        for (const auto& [name, problem] : lostKeys)
            emit lost(name, problem);
        emit keyMapChanged();
    });
}

QString X11GlobalShortcut::refusal(GrabResult result, const QString& keysText) {
    return result == GrabResult::taken ? QStringLiteral("Another program already uses %1.").arg(keysText)
                                       : QStringLiteral("The X server refused %1.").arg(keysText);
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
        if (m_x11->isOpen())
            readModifierMasks();
    }
    if (!m_x11->isOpen() || !m_x11->root()) {
        *problem = QStringLiteral("There is no X11 display to take %1 from.").arg(keysText);
        return false;
    }
    xcb_connection_t* connection = m_x11->get();
    if (!m_notifier) {
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11GlobalShortcut::readEvents);
    }
    // A press of keys grabbed below can come while the answers are awaited:
    // the events read with them wait in the connection's queue, which the
    // socket no longer signals, and the keyboard stays frozen until they
    // are handled.
    const auto readQueued = qScopeGuard([this] {
        QMetaObject::invokeMethod(this, &X11GlobalShortcut::readEvents, Qt::QueuedConnection);
    });

    const Binding binding = bindingFor(name, keys);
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

    // When they cannot be had, the earlier keys of the name stay held.
    if (const GrabResult result = grab(binding); result != GrabResult::grabbed) {
        *problem = refusal(result, keysText);
        return false;
    }
    unbind(name);
    m_bindings << binding;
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
    if (!m_x11 || !m_x11->isOpen()) {
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    for (const QString& name : drain())
        emit this->released(name);
}

QStringList X11GlobalShortcut::drain() {
    // Handling waits for answers and writes, which read more events into
    // the queue that the socket no longer signals: take them all.
    QStringList released;
    for (std::vector<xcb_generic_event_t*> events = pendingEvents(); !events.empty(); events = pendingEvents())
        released << handle(std::move(events));
    return released;
}

std::vector<xcb_generic_event_t*> X11GlobalShortcut::pendingEvents() {
    std::vector<xcb_generic_event_t*> events;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x11->get()))
        events.push_back(event);
    return events;
}

QStringList X11GlobalShortcut::handle(std::vector<xcb_generic_event_t*> events) {
    const quint16 locks = quint16(XCB_MOD_MASK_LOCK | m_numLockMask);
    QStringList released;
    bool mapChanged = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const uint8_t type = events[i]->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            // Another layout, or a key given a new letter: read the map
            // again before the next key is turned into text.
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(events[i]);
            if (m_symbols)
                xcb_refresh_keyboard_mapping(m_symbols, mapping);
            mapChanged = mapChanged || mapping->request != XCB_MAPPING_POINTER;
            continue;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            continue;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(events[i]);
        // The state also carries the mouse buttons held and the layout's
        // group: only the modifier keys decide whether this is the shortcut.
        const quint16 modifiers = key->state & 0xff & ~locks;
        // While the keyboard is held every key comes here: a press is the
        // shortcut's only with its modifiers; its key's release after its
        // press is its release whatever was let go first.
        Binding* shortcut = nullptr;
        for (Binding& binding : m_bindings) {
            if (binding.keycodes.contains(key->detail) &&
                (type == XCB_KEY_PRESS ? modifiers == binding.modifiers : binding.pressed))
                shortcut = &binding;
        }
        if (!shortcut) {
            if (type == XCB_KEY_PRESS && m_holding) {
                if (const std::optional<HeldKey> held = heldKeyFor(key->detail, key->state))
                    m_held << *held;
            } else if (type == XCB_KEY_PRESS) {
                // Only the server's grab of the keys sends a press here:
                // it froze the keyboard for a press that is not ours, which
                // goes on to the window in front as if never grabbed.
                xcb_allow_events(m_x11->get(), XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
            }
            continue;
        }
        if (type == XCB_KEY_PRESS) {
            shortcut->pressed = true;
            holdKeyboard(key->time);
            continue;
        }
        // Key repeat sends a release and a press with the same time, one
        // right after the other. A release read last may have its press on
        // the way still: one answer of the server brings it.
        if (i + 1 == events.size()) {
            roundTrip();
            for (xcb_generic_event_t* more : pendingEvents())
                events.push_back(more);
        }
        if (i + 1 < events.size() && (events[i + 1]->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* next = reinterpret_cast<const xcb_key_press_event_t*>(events[i + 1]);
            if (next->detail == key->detail && next->time == key->time) {
                ++i;
                // With the keyboard let go meanwhile, the repeat's press
                // came by the server's grab of the keys and froze the
                // keyboard: it is taken again, so the key's own release
                // still comes here, and never left frozen.
                if (m_holding || (next->state & 0xff & ~locks) == shortcut->modifiers)
                    holdKeyboard(next->time);
                else
                    xcb_allow_events(m_x11->get(), XCB_ALLOW_REPLAY_KEYBOARD, XCB_CURRENT_TIME);
                continue;
            }
        }
        shortcut->pressed = false;
        released << shortcut->name;
    }
    for (xcb_generic_event_t* event : events)
        std::free(event);
    if (mapChanged)
        followKeyMap();
    xcb_flush(m_x11->get());
    return released;
}

void X11GlobalShortcut::roundTrip() {
    xcb_connection_t* connection = m_x11->get();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void X11GlobalShortcut::holdKeyboard(quint32 time) {
    xcb_connection_t* connection = m_x11->get();
    if (!m_holding) {
        // Taken over from the grab the press started, while the keyboard
        // is frozen: the keys queued behind the press come here.
        const xcb_grab_keyboard_cookie_t cookie =
            xcb_grab_keyboard(connection, 0, m_x11->root(), time, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_discard_reply(connection, cookie.sequence);
        m_holding = true;
        m_held.clear();
        m_holdLimit.start();
    }
    // Never left frozen, whatever became of the grab.
    xcb_allow_events(connection, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void X11GlobalShortcut::letKeyboardGo() {
    if (!m_holding)
        return;
    m_holdLimit.stop();
    xcb_ungrab_keyboard(m_x11->get(), XCB_CURRENT_TIME);
    xcb_flush(m_x11->get());
    m_holding = false;
    // The write may have read events into the queue: a press of the keys
    // among them froze the keyboard until it is handled.
    QMetaObject::invokeMethod(this, &X11GlobalShortcut::readEvents, Qt::QueuedConnection);
}

QList<GlobalShortcut::HeldKey> X11GlobalShortcut::takeHeldKeys() {
    if (!m_holding || !m_x11 || !m_x11->isOpen())
        return {};
    xcb_ungrab_keyboard(m_x11->get(), XCB_CURRENT_TIME);
    // One round trip: every key the server sent before it let go is here
    // now, and every later one goes to the window with the focus.
    roundTrip();
    const QStringList released = drain();
    m_holdLimit.stop();
    m_holding = false;
    if (!released.isEmpty())
        QTimer::singleShot(0, this, [this, released] {
            for (const QString& name : released)
                emit this->released(name);
        });
    return std::exchange(m_held, {});
}

std::optional<GlobalShortcut::HeldKey> X11GlobalShortcut::heldKeyFor(quint8 keycode, quint16 state) {
    if (!m_symbols)
        m_symbols = xcb_key_symbols_alloc(m_x11->get());
    // The layout in use (the state's group) picks the pair of columns.
    const int group = (state >> 13) & 1;
    const xcb_keysym_t plain = xcb_key_symbols_get_keysym(m_symbols, keycode, 2 * group);
    xcb_keysym_t shifted = xcb_key_symbols_get_keysym(m_symbols, keycode, 2 * group + 1);
    if (shifted == XCB_NO_SYMBOL)
        shifted = plain;
    if (plain == XCB_NO_SYMBOL || X11Keysym::isModifier(plain))
        return std::nullopt;
    const bool shift = state & XCB_MOD_MASK_SHIFT;
    // Caps Lock shifts letters only, and Shift with it gives the small one.
    const char32_t character = X11Keysym::character(plain);
    const bool caps = (state & XCB_MOD_MASK_LOCK) && character && QChar::isLower(character);
    const auto qt = X11Keysym::qtKey(shift != caps ? shifted : plain);
    if (!qt)
        return std::nullopt;
    HeldKey held;
    held.key = qt->first;
    held.text = qt->second;
    if (shift)
        held.modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        held.modifiers |= Qt::ControlModifier;
    if (state & m_altMask)
        held.modifiers |= Qt::AltModifier;
    if (state & m_superMask)
        held.modifiers |= Qt::MetaModifier;
    // With Control, Alt or Super held the key is a command, not text.
    if (held.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        held.text.clear();
    return held;
}

} // namespace vantle
