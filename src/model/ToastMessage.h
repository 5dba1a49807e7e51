#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace vantle {

// One transient notification of the board store, shown by the toast overlay.
struct ToastMessage {
    enum class ToastType { success, error, info };

    QUuid id = QUuid::createUuid(); // new for each toast
    QString message;
    ToastType type = ToastType::info;
    // The files the message names by their names, as whole paths: shown when
    // the pointer rests on the toast, and to a screen reader.
    QStringList paths;
    // What the message tells, in parts, so that news about the same thing
    // joins it as one sentence; empty for a toast of plain text.
    QVariant parts;

    ToastMessage() = default;
    ToastMessage(QString message, ToastType type) : message(std::move(message)), type(type) {}

    // Two messages shown as one: a sentence that ends in a path or a name
    // gets its full stop, so the next one does not read as its continuation.
    static QString joined(const QString& first, const QString& second) {
        const bool ended = first.endsWith(u'.') || first.endsWith(u'!') || first.endsWith(u'?');
        return first + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + second;
    }
    // The same for two toasts: the joined one keeps the stronger kind (an
    // error stays an error; news beside a success is no longer only good
    // news) and names the files of both.
    static ToastMessage joined(const ToastMessage& first, const ToastMessage& second) {
        const auto strength = [](ToastType type) {
            return type == ToastType::error ? 2 : type == ToastType::info ? 1 : 0;
        };
        ToastMessage both(joined(first.message, second.message),
                          strength(first.type) >= strength(second.type) ? first.type : second.type);
        both.paths = first.paths + second.paths;
        return both;
    }
};

} // namespace vantle
