/*
 * Builds the texts of the updates screen from the values passed in and keeps no state of its own.
 */
#include "UpdatesSettingsModel.h"

#include "AppBundleInfo.h"

#include "platform/DateText.h"

namespace vantle {

QString UpdatesSettingsModel::lastCheckText(std::optional<double> lastCheck, const QLocale& locale,
                                            const QTimeZone& zone) {
    // Only an empty optional means no check was made; a time of 0 is still formatted as a date.
    if (!lastCheck)
        return QStringLiteral("Never checked");
    return QStringLiteral("Last checked ") + DateText::abbreviatedDateShortTime(*lastCheck, locale, zone);
}

std::optional<QString> UpdatesSettingsModel::versionLine(const std::optional<QVariantMap>& bundleInfo) {
    const std::optional<QString> version = AppBundleInfo::string(bundleInfo, AppBundleInfo::kShortVersionKey);
    // No line at all is returned here, so the caller never gets a sentence with a gap for the
    // version.
    if (!version)
        return std::nullopt;
    return QStringLiteral("You're on vantle %1.").arg(*version);
}

QString UpdatesSettingsModel::subtitle() {
    return QStringLiteral("Stay on the latest vantle release. Updates are signed and delivered through "
                          "vantle's own updater.");
}

} // namespace vantle
