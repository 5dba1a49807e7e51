/*
 * Keeps a single draft as a small JSON object in the data folder: store replaces the file, load
 * reads it back and remove deletes it.
 */
#include "CaptureDraft.h"

#include "platform/AppPaths.h"
#include "platform/SafeFileWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantle {

QString CaptureDraft::path() { return AppPaths::dataDir() + QStringLiteral("/capture-draft.json"); }

std::optional<CaptureDraft> CaptureDraft::load() {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Broken JSON or a top level that is no object yields an empty object here, so both strings
    // come out empty and the check below answers none.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    CaptureDraft draft{object.value(QStringLiteral("title")).toString(),
                       object.value(QStringLiteral("text")).toString()};
    if (draft.title.isEmpty() && draft.text.isEmpty())
        return std::nullopt;
    return draft;
}

void CaptureDraft::store(const CaptureDraft& draft) {
    const QJsonObject object{{QStringLiteral("title"), draft.title}, {QStringLiteral("text"), draft.text}};
    SafeFileWriter::replace(path(), QJsonDocument(object).toJson(QJsonDocument::Compact), 0600);
}

void CaptureDraft::remove() { QFile::remove(path()); }

} // namespace vantle
