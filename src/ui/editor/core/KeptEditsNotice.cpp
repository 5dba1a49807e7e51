#include "KeptEditsNotice.h"

#include "platform/Defaults.h"

#include <QJsonArray>

namespace vantle {

void KeptEditsNotice::remember(Defaults& defaults, const QStringList& paths) {
    if (paths.isEmpty())
        return;
    QJsonArray list = defaults.array(QString::fromLatin1(key)).value_or(QJsonArray());
    for (const QString& path : paths)
        list.append(path);
    defaults.setArray(QString::fromLatin1(key), list);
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
    const QStringList paths = takePaths(defaults);
    if (paths.isEmpty())
        return std::nullopt;
    return QStringLiteral("Unsaved edits from the last session were kept in ") +
           paths.join(QStringLiteral(", "));
}

} // namespace vantle
