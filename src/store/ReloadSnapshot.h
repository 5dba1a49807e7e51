#pragma once

#include "model/Card.h"
#include "model/CardEvent.h"
#include "model/Column.h"
#include "model/FileEntry.h"
#include "model/FileShare.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantle {

class DatabaseManager;

// The board as the reload reads it, before it is applied to the store.
struct ReloadSnapshot {
    QList<Column> columns;
    QHash<QString, QList<Card>> cardsByColumn; // a column without cards has no entry
    QHash<QString, QList<FileEntry>> linkedFilesByCard;
    QHash<QString, QList<Card>> linkedCardsByFile;
    QHash<QString, FileEntry> granolaSourceFileByCard;
    bool hasAnyFiles = false;
    QHash<FileSharePath, FileShare> fileShares;
    // The history of the card selected when the read began; empty when none was.
    QHash<QString, QList<CardEvent>> selectedCardActivity;

    // Reads every part, each in its own access. Nothing when the columns or
    // the cards cannot be read; any other failed read gives an empty part.
    // Never throws; safe on any thread.
    static std::optional<ReloadSnapshot> read(const DatabaseManager& db, const std::optional<QString>& selectedCardId);

    // A card's history as the feed shows it; empty when it cannot be read.
    // Never throws; safe on any thread.
    static QList<CardEvent> readActivity(const DatabaseManager& db, const QString& cardId);

    // Shares keyed by their file.
    static QHash<FileSharePath, FileShare> keyedShares(const QList<FileShare>& shares);
};

} // namespace vantle
