#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace vantle {

// A question asked before a destructive action; the confirmation overlay
// shows it and runs `action` when the user confirms.
struct ConfirmRequest {
    QUuid id = QUuid::createUuid();
    QString title;
    std::optional<QString> message;
    QString confirmLabel;
    bool isDestructive = false;
    std::function<void()> action;
};

} // namespace vantle
