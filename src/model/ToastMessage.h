#pragma once

#include <QString>
#include <QUuid>

namespace vantle {

// One transient notification of the board store, shown by the toast overlay.
struct ToastMessage {
    enum class ToastType { success, error, info };

    QUuid id = QUuid::createUuid(); // new for each toast
    QString message;
    ToastType type = ToastType::info;

    ToastMessage() = default;
    ToastMessage(QString message, ToastType type) : message(std::move(message)), type(type) {}
};

} // namespace vantle
