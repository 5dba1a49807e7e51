#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// The adapter asks whether a tool may run; answered with one option's id.
struct ACPPermissionRequest {
    struct Option {
        QString optionId;
        QString name;
        QString kind;

        // None without a string "optionId".
        static std::optional<Option> fromJson(const QJsonObject& json);

        bool operator==(const Option&) const = default;
    };

    qint64 requestId = 0;
    QString title;
    QString toolName;
    std::optional<QString> preview;
    QList<Option> options;
    // The tool's name from the call's structured fields ("toolName",
    // "_meta.claudeCode.toolName" or "name"); none when the agent only gave a
    // title (then `toolName` is the title).
    std::optional<QString> declaredToolName;

    bool operator==(const ACPPermissionRequest&) const = default;
};

} // namespace vantle
