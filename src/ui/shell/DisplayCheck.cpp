/*
 * Looks for a reason why no window could open, stopping at the first setting that decides: an
 * explicit platform, then Wayland, then the X display. Only variables and a socket file's
 * existence are examined; no connection is tried.
 */
#include "DisplayCheck.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vantle {

std::optional<QString> DisplayCheck::missingDisplayMessage(const QProcessEnvironment& environment,
                                                           const QStringList& arguments) {
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() || arguments.contains(QStringLiteral("-platform")))
        return std::nullopt;
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return std::nullopt;
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty())
        return QStringLiteral("vantle needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.");
    // A local display ":N" has its socket; a remote one is left to Qt.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    // For ":1.0" the capture is "1", the screen suffix being dropped, so the socket looked for is
    // X1. "host:0" doesn't match and yields no message.
    const QRegularExpressionMatch match = local.match(display);
    if (match.hasMatch() && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + match.captured(1)))
        return QStringLiteral("vantle needs a graphical display: no X server answers on DISPLAY=") + display +
               QStringLiteral(".");
    return std::nullopt;
}

} // namespace vantle
