/*
 * Finds the desktop's tray through the X11 selection its host owns, and picks icon colours to suit
 * it. The static queries ask the X server afresh on each call and need no instance. An instance
 * listens to the application's native events and turns a host's announcement into hostArrived.
 */
#include "TrayHost.h"

#include "ui/components/ColorScheme.h"
#include "ui/components/Theme.h"
#include "ui/components/X11Selection.h"

#include <QCoreApplication>
#include <QHash>

#include <xcb/xcb.h>

namespace vantle {

namespace {
QByteArray traySelection() {
    return X11Selection::forScreen("_NET_SYSTEM_TRAY_S");
}
} // namespace

TrayHost::TrayHost(QObject* parent) : QObject(parent) {
    // Without X11 both atoms stay 0 and no filter is installed, so hostArrived is not emitted.
    if (!X11Selection::available())
        return;
    m_managerAtom = X11Selection::atom("MANAGER", false);
    m_selectionAtom = X11Selection::atom(traySelection(), false);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayHost::~TrayHost() {
    // The application object may already be gone when this is destroyed during shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayHost::isPresent() {
    return X11Selection::owner(traySelection()) != 0;
}

std::optional<QColor> TrayHost::hostForeground() {
    // Twelve 16-bit channels: the normal, error, warning and success
    // foregrounds; the first three are the normal one.
    const QList<uint32_t> colors =
        X11Selection::cardinals(X11Selection::owner(traySelection()), "_NET_SYSTEM_TRAY_COLORS");
    if (colors.size() < 3)
        return std::nullopt;
    return QColor::fromRgba64(quint16(colors[0]), quint16(colors[1]), quint16(colors[2]));
}

QColor TrayHost::glyphColorOn(const QImage& panel) {
    QHash<QRgb, int> counts;
    QRgb common = 0;
    int most = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            // Forces full opacity, so pixels that differ in alpha alone count as one colour.
            const QRgb pixel = panel.pixel(x, y) | 0xff000000u;
            const int count = ++counts[pixel];
            // On a tie the colour that reached the count first stays. An empty image leaves black,
            // which gives the light glyph.
            if (count > most) {
                most = count;
                common = pixel;
            }
        }
    }
    const bool darkPanel = QColor(common).lightnessF() < 0.5;
    return Theme::textPrimary().resolved(darkPanel ? ColorScheme::dark : ColorScheme::light);
}

bool TrayHost::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !m_managerAtom)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as this announcement is; without the mask
    // the comparison would miss it.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // The host's announcement: MANAGER with the selection it took.
    if (client->type == m_managerAtom && client->format == 32 && client->data.data32[1] == m_selectionAtom)
        QMetaObject::invokeMethod(this, &TrayHost::hostArrived, Qt::QueuedConnection);
    // False lets Qt and other filters handle the event as well.
    return false;
}

} // namespace vantle
