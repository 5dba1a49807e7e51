/*
 * Stores what is known of each kept copy as JSON in one dictionary of the Defaults, keyed by the
 * copy's path. Both readers pass stored values through the same parser, which yields nothing for
 * an entry it cannot use. A change rebuilds the whole dictionary from the stored one, and is saved
 * only if the result differs.
 */
#include "KeptCopyRecord.h"

#include "platform/Defaults.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace vantle {

namespace {

QJsonObject keptCopyJson(const KeptCopy& copy) {
    QJsonObject json{{QStringLiteral("sha256"), QJsonArray::fromStringList(copy.written)},
                     {QStringLiteral("holds"), copy.holds == KeptCopy::Holds::noteText
                                                   ? QStringLiteral("noteText")
                                                   : QStringLiteral("edits")}};
    // Without a base the key is left out, so reading gives nullopt again, not an empty digest.
    if (copy.base)
        json.insert(QStringLiteral("base"), *copy.base);
    return json;
}

std::optional<KeptCopy> keptCopyFromJson(const QJsonValue& value) {
    // A value that is no object, or is undefined because the path is not on record, becomes an
    // empty object here and fails the check for digests below.
    const QJsonObject json = value.toObject();
    QStringList written;
    for (const QJsonValue& digest : json.value(QStringLiteral("sha256")).toArray()) {
        if (digest.isString())
            written << digest.toString();
    }
    const QString holds = json.value(QStringLiteral("holds")).toString();
    // Without a digest no bytes could ever match the copy, and an unknown kind is refused, not
    // taken for edits.
    if (written.isEmpty() || (holds != QStringLiteral("edits") && holds != QStringLiteral("noteText")))
        return std::nullopt;
    KeptCopy copy{written,
                  holds == QStringLiteral("noteText") ? KeptCopy::Holds::noteText : KeptCopy::Holds::edits,
                  std::nullopt};
    if (const QJsonValue base = json.value(QStringLiteral("base")); base.isString())
        copy.base = base.toString();
    return copy;
}

} // namespace

QString KeptCopy::digestOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QHash<QString, KeptCopy> KeptCopyRecord::read(const Defaults& defaults) {
    QHash<QString, KeptCopy> copies;
    const QJsonObject stored = defaults.dictionary(QString::fromLatin1(key)).value_or(QJsonObject());
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // One unusable entry is skipped; the others still load.
        if (const std::optional<KeptCopy> copy = keptCopyFromJson(it.value()))
            copies.insert(it.key(), *copy);
    }
    return copies;
}

std::optional<KeptCopy> KeptCopyRecord::entry(const Defaults& defaults, const QString& path) {
    return keptCopyFromJson(
        defaults.dictionary(QString::fromLatin1(key)).value_or(QJsonObject()).value(path));
}

void KeptCopyRecord::set(Defaults& defaults, const QString& path, const std::optional<KeptCopy>& copy) {
    const QJsonObject before = defaults.dictionary(QString::fromLatin1(key)).value_or(QJsonObject());
    QJsonObject after;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // The entry for `path` is left out even when its file exists, so passing no copy forgets
        // it.
        if (it.key() != path && QFileInfo::exists(it.key()))
            after.insert(it.key(), it.value());
    }
    // No check that the file exists here: the record may come before the copy is written.
    if (copy)
        after.insert(path, keptCopyJson(*copy));
    // A copy about to be written, or just written, is on disk in the record
    // before anything else happens: a kill then leaves no copy of the
    // person's words the next start takes for someone else's. What is
    // dropped may land later.
    if (after != before)
        defaults.setDictionary(QString::fromLatin1(key), after,
                               copy ? Defaults::Save::now : Defaults::Save::inBackground);
}

} // namespace vantle
