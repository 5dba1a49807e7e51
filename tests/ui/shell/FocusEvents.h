#pragma once

// Every object of the program under test that reports taking the keyboard,
// in order, as a screen reader hears it: AT-SPI's focus events, read while
// the test's event loop turns.
#include <atspi/atspi.h>

#include <QRect>

#include <memory>
#include <vector>
#include <QString>
#include <QStringList>

namespace vantle::test {

class FocusEvents {
public:
    // `pid` is the program's: other programs' events are not its keys.
    explicit FocusEvents(qint64 pid) : m_pid(pid) {
        m_listener = atspi_event_listener_new(&FocusEvents::received, this, nullptr);
        GError* error = nullptr;
        m_listening = atspi_event_listener_register(m_listener, "object:state-changed:focused", &error);
        g_clear_error(&error);
    }
    ~FocusEvents() {
        GError* error = nullptr;
        atspi_event_listener_deregister(m_listener, "object:state-changed:focused", &error);
        g_clear_error(&error);
        g_object_unref(m_listener);
    }
    FocusEvents(const FocusEvents&) = delete;
    FocusEvents& operator=(const FocusEvents&) = delete;

    bool listening() const { return m_listening; }
    void clear() {
        m_taken.clear();
        m_sources.clear();
    }
    // Each as `role "name"`, oldest first.
    const QStringList& taken() const { return m_taken; }
    QString last() const { return m_taken.isEmpty() ? QString() : m_taken.last(); }
    // Where on the screen the object that last took the keys lies (also one
    // in a popup, which the tree leaves out).
    QRect lastRect() const { return m_lastRect; }
    // The object that took the keys in the `i`th event heard since clear(),
    // held: a popup's object can be walked from it.
    std::shared_ptr<AtspiAccessible> source(int i) const {
        return i >= 0 && i < int(m_sources.size()) ? m_sources.at(i) : nullptr;
    }

    static QString describe(AtspiAccessible* object) {
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_name(object, &error);
        g_clear_error(&error);
        const AtspiRole role = atspi_accessible_get_role(object, &error);
        g_clear_error(&error);
        const QString text = QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(atspi_role_get_name(role)),
                                                             QString::fromUtf8(name ? name : ""));
        g_free(name);
        return text;
    }

private:
    static void received(AtspiEvent* event, void* data) {
        auto* self = static_cast<FocusEvents*>(data);
        if (event->detail1 == 1 && event->source) {
            GError* error = nullptr;
            const qint64 pid = atspi_accessible_get_process_id(event->source, &error);
            g_clear_error(&error);
            if (pid == self->m_pid) {
                self->m_taken << describe(event->source);
                self->m_sources.push_back(std::shared_ptr<AtspiAccessible>(
                    static_cast<AtspiAccessible*>(g_object_ref(event->source)),
                    [](AtspiAccessible* object) { g_object_unref(object); }));
                self->m_lastRect = QRect();
                if (AtspiComponent* component = atspi_accessible_get_component_iface(event->source)) {
                    if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
                        self->m_lastRect = QRect(r->x, r->y, r->width, r->height);
                        g_free(r);
                    }
                    g_clear_error(&error);
                    g_object_unref(component);
                }
            }
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    qint64 m_pid;
    AtspiEventListener* m_listener = nullptr;
    bool m_listening = false;
    QStringList m_taken;
    std::vector<std::shared_ptr<AtspiAccessible>> m_sources;
    QRect m_lastRect;
};

} // namespace vantle::test
