#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace vantle {

// The running program's information: its version under
// "CFBundleShortVersionString" and its build under "CFBundleVersion".
class AppBundleInfo {
public:
    static inline const QString kShortVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString kBuildKey = QStringLiteral("CFBundleVersion");

    // The application's version (when it has one) and the build stamp.
    static std::optional<QVariantMap> current();
    // The text under `key`, only when the information exists and the value
    // there is a text.
    static std::optional<QString> string(const std::optional<QVariantMap>& info, const QString& key);
};

} // namespace vantle
