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

    // Two messages shown as one: a sentence that ends in a path or a name
    // gets its full stop, so the next one does not read as its continuation.
    static QString joined(const QString& first, const QString& second) {
        const bool ended = first.endsWith(u'.') || first.endsWith(u'!') || first.endsWith(u'?');
        return first + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + second;
    }
};

} // namespace vantle
