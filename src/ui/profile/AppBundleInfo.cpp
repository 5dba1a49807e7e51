/*
 * Collects the program's version and build into a map and reads single texts back out of it.
 */
#include "AppBundleInfo.h"

#include "BuildStamp.h"

#include <QCoreApplication>

namespace vantle {

std::optional<QVariantMap> AppBundleInfo::current() {
    QVariantMap info;
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        info.insert(kShortVersionKey, version);
    // The macro has to be a plain string literal, because QStringLiteral works on literals alone.
    const QString build = QStringLiteral(VANTLE_BUILD_NUMBER);
    if (!build.isEmpty())
        info.insert(kBuildKey, build);
    return info;
}

std::optional<QString> AppBundleInfo::string(const std::optional<QVariantMap>& info, const QString& key) {
    if (!info)
        return std::nullopt;
    const auto found = info->constFind(key);
    // A number stored under the key is refused, not converted.
    if (found == info->constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace vantle
