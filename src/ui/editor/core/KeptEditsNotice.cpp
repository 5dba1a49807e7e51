/*
 * Keeps paths of set-aside edits in Defaults, moving them through two lists: remember fills the
 * first, and startAnnouncing empties it into the second, where a path stays until stopAnnouncing
 * is called or its file is gone. A third entry maps a path to words of its own, which lineOf looks
 * up. No state is held here, so each call reads the stored values afresh. take is the other way
 * out of the first list: it gives one text and announces nothing further.
 */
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
        // Paths are compared as exact strings, so two spellings of one file count as two.
        if (!list.contains(QJsonValue(path))) {
            list.append(path);
            added = true;
        }
    }
    if (added)
        defaults.setArray(QString::fromLatin1(key), list);
}

namespace {

QStringList pathsAt(const Defaults& defaults, const QString& key) {
    QStringList paths;
    for (const QJsonValue& value : defaults.array(key).value_or(QJsonArray())) {
        if (value.isString())
            paths << value.toString();
    }
    return paths;
}

void setPathsAt(Defaults& defaults, const QString& key, const QStringList& paths) {
    // An empty list removes the key, so no empty array is left in the store.
    if (paths.isEmpty())
        defaults.remove(key);
    else
        defaults.setArray(key, QJsonArray::fromStringList(paths));
}

} // namespace

// Paths announced earlier come first: with A announced and A, B remembered, the result is A, B.
// takePaths has emptied the remembered list by then, so a second call adds nothing.
QStringList KeptEditsNotice::startAnnouncing(Defaults& defaults) {
    QStringList paths = pathsAt(defaults, QString::fromLatin1(announcedKey));
    for (const QString& path : takePaths(defaults)) {
        if (!paths.contains(path))
            paths << path;
    }
    setPathsAt(defaults, QString::fromLatin1(announcedKey), paths);
    return announced(defaults);
}

QStringList KeptEditsNotice::announced(Defaults& defaults) {
    const QStringList paths = pathsAt(defaults, QString::fromLatin1(announcedKey));
    QStringList standing = paths;
    standing.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    // Paths are only ever removed from the copy, so equal sizes mean equal lists and the store
    // needs no write.
    if (standing.size() != paths.size())
        setPathsAt(defaults, QString::fromLatin1(announcedKey), standing);
    return standing;
}

void KeptEditsNotice::stopAnnouncing(Defaults& defaults, const QString& path) {
    QStringList paths = pathsAt(defaults, QString::fromLatin1(announcedKey));
    if (paths.removeAll(path) > 0)
        setPathsAt(defaults, QString::fromLatin1(announcedKey), paths);
    // The path's own words go even when it was not in the announced list.
    QJsonObject lines = defaults.dictionary(QString::fromLatin1(linesKey)).value_or(QJsonObject());
    if (lines.contains(path)) {
        lines.remove(path);
        if (lines.isEmpty())
            defaults.remove(QString::fromLatin1(linesKey));
        else
            defaults.setDictionary(QString::fromLatin1(linesKey), lines);
    }
}

void KeptEditsNotice::rememberSaying(Defaults& defaults, const QString& path, const QString& line) {
    // Lines of files gone go as others are written.
    const QJsonObject before = defaults.dictionary(QString::fromLatin1(linesKey)).value_or(QJsonObject());
    QJsonObject lines;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // The path's old line is left out here because the new one is inserted below, whether or
        // not its file exists.
        if (it.key() != path && QFileInfo::exists(it.key()))
            lines.insert(it.key(), it.value());
    }
    lines.insert(path, line);
    defaults.setDictionary(QString::fromLatin1(linesKey), lines);
    remember(defaults, {path});
}

std::optional<QString> KeptEditsNotice::lineOf(Defaults& defaults, const QString& path) {
    const QJsonValue line = defaults.dictionary(QString::fromLatin1(linesKey)).value_or(QJsonObject()).value(path);
    // A missing path gives an undefined value, which is no string, so it ends as nullopt like an
    // entry of another type.
    return line.isString() ? std::optional<QString>(line.toString()) : std::nullopt;
}

// Touches the remembered list alone: a path already announced stays announced, and its own words
// stay stored.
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
    // The array was copied out above, so the key can go before the paths are read; entries that
    // are not strings are lost with it.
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
    // Files that are gone are left out of the text, yet they are forgotten too, as takePaths has
    // already cleared the list.
    paths.removeIf([](const QString& path) { return !QFileInfo::exists(path); });
    if (paths.isEmpty())
        return std::nullopt;
    return lastSessionText(paths);
}

QString KeptEditsNotice::lastSessionText(const QStringList& paths) {
    return QStringLiteral("Unsaved edits from the last session were kept in ") +
           paths.join(QStringLiteral(", "));
}

} // namespace vantle
