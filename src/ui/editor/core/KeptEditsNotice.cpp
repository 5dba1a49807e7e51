#include "KeptEditsNotice.h"

#include "platform/Defaults.h"

#include <QFileInfo>
#include <QJsonArray>

namespace vantle {

void KeptEditsNotice::remember(Defaults& defaults, const QStringList& paths) {
    if (paths.isEmpty())
        return;
    QJsonArray list = defaults.array(QString::fromLatin1(key)).value_or(QJsonArray());
    bool added = false;
    for (const QString& path : paths) {
        if (!list.contains(QJsonValue(path))) {
            list.append(path);
            added = true;
        }
    }
    if (added)
        defaults.setArray(QString::fromLatin1(key), list);
}

void KeptEditsNotice::forget(Defaults& defaults, const QString& path) {
    const std::optional<QJsonArray> list = defaults.array(QString::fromLatin1(key));
    if (!list || !list->contains(QJsonValue(path)))
        return;
    QJsonArray rest;
    for (const QJsonValue& value : *list) {
        if (value != QJsonValue(path))
            rest.append(value);
    }
    if (rest.isEmpty())
        defaults.remove(QString::fromLatin1(key));
    else
        defaults.setArray(QString::fromLatin1(key), rest);
}

QStringList KeptEditsNotice::takePaths(Defaults& defaults) {
    const std::optional<QJsonArray> list = defaults.array(QString::fromLatin1(key));
    if (!list)
        return {};
    defaults.remove(QString::fromLatin1(key));
    QStringList paths;
    for (const QJsonValue& value : *list) {
        if (value.isString())
            paths << value.toString();
    }
    return paths;
}

std::optional<QString> KeptEditsNotice::take(Defaults& defaults) {
    QStringList paths = takePaths(defaults);
    paths.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    if (paths.isEmpty())
        return std::nullopt;
    return QStringLiteral("Unsaved edits from the last session were kept in ") +
           paths.join(QStringLiteral(", "));
}

} // namespace vantle
