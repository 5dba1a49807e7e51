#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <optional>

namespace vantle {

class Updater;

// The texts of the updates screen. Nothing is cached: each is read from
// the updater (or the program's information) when asked.
class UpdatesSettingsModel {
public:
    // "Never checked", or "Last checked " and the abbreviated date with the
    // short time.
    static QString lastCheckText(std::optional<double> lastCheck, const QLocale& locale = QLocale(),
                                 const QTimeZone& zone = QTimeZone::systemTimeZone());
    // "You're on vantle 1.2.", only when the version is a text.
    static std::optional<QString> versionLine(const std::optional<QVariantMap>& bundleInfo);
    static QString subtitle();
};

} // namespace vantle
