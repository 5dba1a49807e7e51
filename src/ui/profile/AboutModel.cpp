/*
 * Counts taps on the icon and turns them into spin and spray signals, and reads the version texts
 * from the bundle info with "?" for a missing value.
 */
#include "AboutModel.h"

#include "AppBundleInfo.h"

namespace vantle {

void AboutModel::handleIconTap(bool reduceMotion) {
    // Counted before the reduced-motion return, so taps made without motion still bring the next
    // spray closer.
    ++m_tapCount;
    if (reduceMotion)
        return;
    ++m_spinTick;
    emit spin();
    if (m_tapCount % kBurstEvery == 0) {
        ++m_sprayTick;
        emit spray();
    }
}

QString AboutModel::appVersion(const std::optional<QVariantMap>& bundleInfo) {
    return AppBundleInfo::string(bundleInfo, AppBundleInfo::kShortVersionKey).value_or(QStringLiteral("?"));
}

QString AboutModel::buildNumber(const std::optional<QVariantMap>& bundleInfo) {
    return AppBundleInfo::string(bundleInfo, AppBundleInfo::kBuildKey).value_or(QStringLiteral("?"));
}

} // namespace vantle
