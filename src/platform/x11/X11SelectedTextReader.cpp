// AT-SPI's headers pull in GLib, whose "signals" clashes with Qt's keyword
// macro; they come first.
#include <atspi/atspi.h>

#include "X11SelectedTextReader.h"

#include "X11Connection.h"

#include <QDeadlineTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <poll.h>

#include <cstdlib>

namespace vantle {

namespace {

// Bounds of the search for the focused element in a toolkit that cannot be
// asked for it directly.
constexpr int kWalkDepth = 24;
// Counts elements over one application's whole tree, not per level, since looking at an element
// can mean calls to the other process.
constexpr int kWalkBudget = 4000;

// Follows two properties: the root window names the active window, and that window names its
// process. A missing property or a zero at either step means there is no answer.
std::optional<qint64> activeWindowPid(X11Connection& x11) {
    const std::optional<quint32> window =
        x11.cardinal(x11.root(), x11.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!window || *window == 0)
        return std::nullopt;
    const std::optional<quint32> pid = x11.cardinal(*window, x11.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0)
        return std::nullopt;
    return qint64(*pid);
}

// The next event of `type` (or an error), waiting at most until `deadline`.
xcb_generic_event_t* waitForEvent(xcb_connection_t* connection, uint8_t type,
                                  const QDeadlineTimer& deadline) {
    // Events of another type are freed and lost, so callers must wait for events in the order they
    // arrive. The queue is emptied before the deadline is looked at, so an event that is already
    // here is returned even when time has run out.
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events sent by another client, as selection answers are; without
            // the mask they would never match.
            if ((event->response_type & 0x7f) == type)
                return event;
            std::free(event);
        }
        // A broken connection delivers nothing more, and its descriptor could make poll() return
        // at once, so the loop would spin until the deadline.
        if (xcb_connection_has_error(connection))
            return nullptr;
        // remainingTime() is 0 once expired and -1 for a deadline that never ends; the latter is
        // polled in slices of 100 ms.
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&fd, 1, int(remaining < 0 ? 100 : remaining));
    }
}

struct PropertyValue {
    xcb_atom_t type = XCB_ATOM_NONE;
    QByteArray bytes;
};

// Reads the property whole and deletes it in the same request. The deletion matters for INCR,
// where it tells the owner to write the next part. A failed request gives type none and no bytes.
PropertyValue takeProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    PropertyValue value;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff), nullptr);
    if (reply) {
        value.type = reply->type;
        // QByteArray copies the bytes, so the reply can be freed right after.
        value.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return value;
}

// Asks the selection's owner for it in `target` and collects the answer,
// also when it comes in parts (INCR).
std::optional<QByteArray> convertSelection(X11Connection& x11, xcb_window_t window, xcb_atom_t target,
                                           const QDeadlineTimer& deadline) {
    xcb_connection_t* connection = x11.get();
    const xcb_atom_t property = x11.atom("VANTLE_SELECTION");
    const xcb_atom_t incr = x11.atom("INCR");
    // The owner writes its answer into `property` on `window` and then sends SelectionNotify. The
    // window must have property change events selected, or the parts of an INCR transfer would go
    // unnoticed.
    xcb_convert_selection(connection, window, XCB_ATOM_PRIMARY, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    xcb_generic_event_t* event = waitForEvent(connection, XCB_SELECTION_NOTIFY, deadline);
    if (!event)
        return std::nullopt;
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
    // An owner that cannot supply the target answers with no property. Read before the event is
    // freed.
    const bool refused = notify->property == XCB_ATOM_NONE;
    std::free(event);
    if (refused)
        return std::nullopt;

    // For an INCR answer this read also deletes the marker, which starts the transfer. The change
    // event from writing the marker came before SelectionNotify and was dropped while waiting for
    // it, so it is not taken for the first part.
    PropertyValue value = takeProperty(connection, window, property);
    xcb_flush(connection);
    if (value.type != incr)
        return value.bytes;
    QByteArray bytes;
    for (;;) {
        // All parts share the one deadline; when it passes, the parts collected so far are dropped
        // rather than returned as a cut-off text.
        xcb_generic_event_t* change = waitForEvent(connection, XCB_PROPERTY_NOTIFY, deadline);
        if (!change)
            return std::nullopt;
        const auto* notifyChange = reinterpret_cast<const xcb_property_notify_event_t*>(change);
        // Deleting a property raises the same event type, so each part read here also brings a
        // deletion event, which has to be skipped.
        const bool newValue = notifyChange->atom == property && notifyChange->state == XCB_PROPERTY_NEW_VALUE;
        std::free(change);
        if (!newValue)
            continue;
        const PropertyValue part = takeProperty(connection, window, property);
        xcb_flush(connection);
        // The owner ends an INCR transfer with a part of zero length.
        if (part.bytes.isEmpty())
            return bytes;
        bytes += part.bytes;
    }
}

// Frees what AT-SPI hands out when the scope ends.
struct Unref {
    gpointer object;
    ~Unref() {
        if (object)
            g_object_unref(object);
    }
};

// Looks at the first selection only. No text interface, no selection, a failed call and an empty
// text all give nullopt, so callers can go on to another element.
std::optional<QString> selectionOf(AtspiAccessible* focused) {
    AtspiText* text = atspi_accessible_get_text_iface(focused);
    if (!text)
        return std::nullopt;
    Unref textRef{text};
    GError* error = nullptr;
    const gint count = atspi_text_get_n_selections(text, &error);
    if (error || count <= 0) {
        // GLib wants the error pointer null before the next call, so it is cleared each time it
        // may have been set.
        g_clear_error(&error);
        return std::nullopt;
    }
    AtspiRange* range = atspi_text_get_selection(text, 0, &error);
    if (error || !range) {
        g_clear_error(&error);
        g_free(range);
        return std::nullopt;
    }
    // The end offset is exclusive: a range of 3 to 8 gives the five characters 3 to 7.
    gchar* selected = atspi_text_get_text(text, range->start_offset, range->end_offset, &error);
    g_free(range);
    std::optional<QString> result;
    if (!error && selected && *selected)
        result = QString::fromUtf8(selected);
    g_clear_error(&error);
    g_free(selected);
    return result;
}

// The selection in the focused element below `element`, searched depth
// first through what is showing, `budget` elements at most. The first
// element met with selected text is kept in `selected`: an application that
// is no longer active (our alert took the focus) marks no element focused.
std::optional<QString> walkForFocusedSelection(AtspiAccessible* element, int depth, int& budget,
                                               std::optional<QString>& selected) {
    GError* error = nullptr;
    // Depth is 0 for the application's own children. Elements at depth 24 are still looked at but
    // not entered.
    const gint count = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count && budget > 0; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        g_clear_error(&error);
        if (!child)
            continue;
        Unref childRef{child};
        // The budget is passed by reference through the recursion, so what one branch uses up is
        // gone for its later siblings.
        --budget;
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        if (!states)
            continue;
        Unref statesRef{states};
        if (atspi_state_set_contains(states, ATSPI_STATE_FOCUSED))
            return selectionOf(child);
        // Toolkits differ in which states they give selectable text (Qt's
        // fields have none of them): any text may hold the selection.
        if (!selected)
            selected = selectionOf(child);
        // Only showing elements are entered, which keeps hidden pages from using up the budget; a
        // hidden element's own text has already been looked at above.
        if (depth < kWalkDepth && atspi_state_set_contains(states, ATSPI_STATE_SHOWING)) {
            if (std::optional<QString> text = walkForFocusedSelection(child, depth + 1, budget, selected))
                return text;
        }
    }
    return std::nullopt;
}

// The focused element's selection as the collection interface finds it;
// none for toolkits without that interface (Qt has none).
std::optional<QString> collectedFocusedSelection(AtspiAccessible* application) {
    // Lets the application do the search itself: one query for a focused element instead of a walk
    // with calls for each element.
    AtspiCollection* collection = atspi_accessible_get_collection_iface(application);
    if (!collection)
        return std::nullopt;
    Unref collectionRef{collection};
    GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    AtspiStateType focusedState = ATSPI_STATE_FOCUSED;
    g_array_append_val(states, focusedState);
    AtspiStateSet* stateSet = atspi_state_set_new(states);
    // The state set has taken the states over by now, so the array can go.
    g_array_free(states, TRUE);
    Unref stateSetRef{stateSet};
    // Only the state is a condition; the attribute, role and interface criteria are left null.
    AtspiMatchRule* rule = atspi_match_rule_new(
        stateSet, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
        ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
    Unref ruleRef{rule};
    GError* error = nullptr;
    // Asks for one match at most, searching through all descendants.
    GArray* matches = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1,
                                                   TRUE, &error);
    g_clear_error(&error);
    if (!matches)
        return std::nullopt;
    std::optional<QString> result;
    for (guint i = 0; i < matches->len; ++i) {
        AtspiAccessible* focused = g_array_index(matches, AtspiAccessible*, i);
        if (!result)
            result = selectionOf(focused);
        // Each match carries a reference of its own, released even once a result is found; freeing
        // the array releases only its storage.
        g_object_unref(focused);
    }
    g_array_free(matches, TRUE);
    return result;
}

// Tries the single query first, then the walk. `selected` comes last, as it may belong to an
// element without focus. Each application starts with a full budget.
std::optional<QString> focusedSelectionOf(AtspiAccessible* application) {
    if (std::optional<QString> text = collectedFocusedSelection(application))
        return text;
    int budget = kWalkBudget;
    std::optional<QString> selected;
    if (std::optional<QString> text = walkForFocusedSelection(application, 0, budget, selected))
        return text;
    return selected;
}

} // namespace

X11SelectedTextReader::X11SelectedTextReader() {
    // One thread, kept: AT-SPI's state belongs to the thread that set it up.
    m_worker.setMaxThreadCount(1);
    // A negative expiry keeps the idle thread alive; by default the pool would end it after a
    // while and start a new one for the next read.
    m_worker.setExpiryTimeout(-1);
}

X11SelectedTextReader::~X11SelectedTextReader() {
    // A read stuck on an application that does not answer ends at its time
    // limit; nothing else is waited for.
    m_worker.clear();
    // Waits 1000 + 2 × 500 = 2000 ms at most.
    m_worker.waitForDone(kSelectionTimeoutMs + 2 * kAccessibilityCallTimeoutMs);
}

QFuture<std::optional<qint64>> X11SelectedTextReader::frontProcessId() {
    return QtConcurrent::run(&m_worker, []() -> std::optional<qint64> {
        X11Connection x11;
        if (!x11.isOpen())
            return std::nullopt;
        return activeWindowPid(x11);
    });
}

QFuture<std::optional<QString>> X11SelectedTextReader::readPrimarySelection() {
    return QtConcurrent::run(&m_worker, [] { return readPrimaryNow(kSelectionTimeoutMs); });
}

// Without a process id the active window's is looked up when the task runs on the worker, not when
// this is called. If that finds none either, readFocusedNow() goes through every application.
QFuture<std::optional<QString>> X11SelectedTextReader::readSelectedText(std::optional<qint64> processId) {
    return QtConcurrent::run(&m_worker, [processId]() -> std::optional<QString> {
        std::optional<qint64> pid = processId;
        if (!pid) {
            X11Connection x11;
            if (x11.isOpen())
                pid = activeWindowPid(x11);
        }
        return readFocusedNow(pid);
    });
}

void X11SelectedTextReader::activate(qint64 processId) {
    (void)QtConcurrent::run(&m_worker, [processId] {
        X11Connection x11;
        if (!x11.isOpen())
            return;
        const xcb_atom_t pidAtom = x11.atom("_NET_WM_PID");
        const xcb_atom_t active = x11.atom("_NET_ACTIVE_WINDOW");
        for (const quint32 window :
             x11.cardinals(x11.root(), x11.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
            // A window without a process id gives an empty optional, which is unequal to any
            // number and so is skipped.
            if (x11.cardinal(window, pidAtom, XCB_ATOM_CARDINAL) != quint32(processId))
                continue;
            // Zeroed because an X event is sent as 32 whole bytes and the unused data fields
            // should be 0. It goes to the root window, where the window manager listens for such
            // requests.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = active;
            message.data.data32[0] = 2; // a request on the user's behalf
            message.data.data32[1] = XCB_CURRENT_TIME;
            // Waited for: a request only flushed before the connection
            // closes can be dropped by a busy server.
            std::free(xcb_request_check(
                x11.get(), xcb_send_event_checked(x11.get(), 0, x11.root(),
                                                  XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                                      XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                  reinterpret_cast<const char*>(&message))));
            // Only the first window listed for the process is activated.
            return;
        }
    });
}

std::optional<QString> X11SelectedTextReader::readPrimaryNow(int timeoutMs) {
    X11Connection x11;
    if (!x11.isOpen() || !x11.root())
        return std::nullopt;
    xcb_connection_t* connection = x11.get();
    // Asked first, so that with no owner the answer comes at once, without a window or a wait.
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!owned)
        return std::nullopt;

    const xcb_window_t window = xcb_generate_id(connection);
    // The INCR loop in convertSelection() depends on these events.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A selection is delivered to a window, so a 1 by 1 input-only one is made for it; it is never
    // mapped and so never appears.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, x11.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // One limit covers both attempts: if UTF-8 is refused after 700 of 1000 ms, Latin-1 has 300
    // left.
    const QDeadlineTimer deadline(timeoutMs);
    std::optional<QString> text;
    if (std::optional<QByteArray> utf8 = convertSelection(x11, window, x11.atom("UTF8_STRING"), deadline)) {
        text = QString::fromUtf8(*utf8);
    } else if (!deadline.hasExpired()) {
        // The STRING target is Latin-1 by convention, for owners that do not offer UTF-8.
        if (std::optional<QByteArray> latin1 = convertSelection(x11, window, XCB_ATOM_STRING, deadline))
            text = QString::fromLatin1(*latin1);
    }
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// Goes through the applications on the accessibility desktop and returns the first selection
// found, in those of the given process or, without one, in all of them.
std::optional<QString> X11SelectedTextReader::readFocusedNow(std::optional<qint64> processId) {
    // Runs once per process, on whichever thread calls first; a failed start is remembered and not
    // tried again.
    static const bool ready = [] {
        const int status = atspi_init();
        atspi_set_timeout(kAccessibilityCallTimeoutMs, kAccessibilityCallTimeoutMs);
        // atspi_init() returns 0 when it has started and 1 when it was already running; both will
        // do.
        return status == 0 || status == 1;
    }();
    if (!ready)
        return std::nullopt;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return std::nullopt;
    Unref desktopRef{desktop};
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!application)
            continue;
        Unref applicationRef{application};
        if (processId) {
            const guint pid = atspi_accessible_get_process_id(application, &error);
            g_clear_error(&error);
            // Goes on after a match without text too, as a process may appear more than once among
            // the applications.
            if (qint64(pid) != *processId)
                continue;
        }
        if (std::optional<QString> text = focusedSelectionOf(application))
            return text;
    }
    return std::nullopt;
}

} // namespace vantle
