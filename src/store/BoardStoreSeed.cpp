// The getting-started cards of a new installation.

#include "BoardStore.h"
#include "ErrorText.h"

#include "account/SyncPayloadCoder.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/SafeFileWriter.h"
#include "platform/Uuid.h"
#include "vault/FolderManager.h"
#include "vault/Frontmatter.h"
#include "vault/VaultPath.h"

#include <QDir>

namespace vantle {

namespace {

using ColumnPicker = FirstTimeSeed::ColumnPicker;

void seedLog(const QString& line) { Log::info(QStringLiteral("[seed-cards] ") + line); }

// The columns that take each kind of seed card, by the board's titles.
struct SeedColumns {
    QString todo;
    QString inProgress;
    QString review;
};

std::optional<SeedColumns> chooseColumns(const QList<Column>& columns) {
    QList<Column> eligible;
    for (const Column& column : columns) {
        if (column.type != ColumnType::identified && column.type != ColumnType::done)
            eligible << column;
    }
    if (eligible.isEmpty())
        return std::nullopt;
    // Returns the id of the first match in list order, so the earlier of two matching columns
    // wins.
    const auto firstWhere = [](const QList<Column>& list, const auto& matches, const QString& fallback) {
        const auto it = std::find_if(list.cbegin(), list.cend(), matches);
        return it == list.cend() ? fallback : it->id;
    };
    SeedColumns chosen;
    // The whole title must match apart from case: "TO DO" is taken, "To do later" is not.
    chosen.todo = firstWhere(
        eligible,
        [](const Column& column) {
            const QString title = column.title.toLower();
            return title == u"to do" || title == u"todo" || title == u"this week";
        },
        eligible.first().id);
    chosen.inProgress = firstWhere(
        eligible,
        [](const Column& column) { return column.title.contains(QStringLiteral("progress"), Qt::CaseInsensitive); },
        eligible.first().id);
    // Matched by type, not title, so a renamed review column is still found. This comes after
    // inProgress is chosen, because that id is the fallback.
    chosen.review = firstWhere(
        columns, [](const Column& column) { return column.type == ColumnType::review; }, chosen.inProgress);
    return chosen;
}

QString columnFor(const SeedColumns& columns, ColumnPicker picker) {
    switch (picker) {
    case ColumnPicker::todo:
        return columns.todo;
    case ColumnPicker::inProgress:
        return columns.inProgress;
    case ColumnPicker::review:
        return columns.review;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator is left out.
    return columns.todo;
}

// "seed-" + the first 8 characters of the user id ("local" without one) + "-".
QString seedIdPrefix(const std::optional<QString>& userId) {
    return QStringLiteral("seed-") + (userId ? userId->left(8) : QStringLiteral("local")) + u'-';
}

} // namespace

// Passes a row of guards, creates the cards one by one, then reloads the in-memory maps from the
// database. A run that ends before markSeeded leaves the flag unset, and the guards are evaluated
// afresh on the next call.
void BoardStore::seedFirstTimeCards(const std::optional<QString>& userId, Defaults& defaults) {
    const QString seededKey = QString::fromLatin1(firstTimeCardsSeededKey);
    // Tested before anything is marked: without columns there is nowhere to put a card, and
    // setting the flag here would prevent the later attempt.
    if (m_columns.isEmpty())
        return; // tried again at the next launch
    if (defaults.boolValue(seededKey).value_or(false))
        return;
    const auto markSeeded = [&] { defaults.setBool(seededKey, true); };
    // A user who has already completed onboarding gets the flag but no cards.
    if (defaults.boolValue(QString::fromLatin1(onboardingCompletedKey)).value_or(false)) {
        markSeeded();
        return;
    }
    // Stays false when the read throws, so seeding goes on; seedOne still looks up each card id
    // and leaves an existing card alone.
    bool seedCardsExist = false;
    try {
        seedCardsExist = m_db->countSeedCards();
    } catch (const std::exception&) {
        // Counts as none.
    }
    if (seedCardsExist) {
        markSeeded();
        return;
    }
    // Prefix and slug make the same card id on every run for the same user, which is what lets
    // seedOne recognise a card it created before. A random id would defeat that check.
    const QString prefix = seedIdPrefix(userId);
    const std::optional<SeedColumns> columns = chooseColumns(m_columns);
    // Unlike an empty board, a board with only identified and done columns is marked as seeded and
    // not tried again.
    if (!columns) {
        markSeeded();
        return;
    }

    const QString notesFolder = m_folderManager->firstFolderOrDefault();
    QDir().mkpath(notesFolder); // a failure shows as an unwritten file
    // Read once, so all the cards and new file entries carry the same creation time.
    const double now = Clock::now();

    // A card that fails returns from seedOne alone, and the loop goes on with the next. The order
    // of the seeds matters, since each card goes to the end of its column.
    for (const FirstTimeSeed& seed : firstTimeSeeds())
        seedOne(seed, prefix + seed.slug, columnFor(*columns, seed.columnPicker), notesFolder, now);

    // The links and the cards as stored, each read kept only when it works.
    try {
        // seedOne writes file links only to the database, so this map has to be read again. If the
        // read throws, the assignment does not happen and the earlier map stays.
        m_linkedFilesByCard = m_db->fetchLinkedFilesByCard();
    } catch (const std::exception&) {
    }
    emit linkedFilesByCardChanged();
    try {
        m_linkedCardsByFile = m_db->fetchLinkedCardsByFile();
    } catch (const std::exception&) {
    }
    emit linkedCardsByFileChanged();
    try {
        m_cardsByColumn = m_db->fetchCardsByColumn();
    } catch (const std::exception&) {
    }
    // Gives a column without an entry in the map an empty list, so that each id in m_columns can
    // be looked up.
    for (const Column& column : std::as_const(m_columns)) {
        if (!m_cardsByColumn.contains(column.id))
            m_cardsByColumn.insert(column.id, {});
    }
    emit cardsByColumnChanged();
    // Follows the replacement of m_cardsByColumn, so the index describes the new lists and not
    // those seedOne appended to.
    rebuildCardColumnIndex();
    markSeeded();
}

// Creates tag, card, sync row, tag link, file, file entry and file link, in that order. Without
// the tag or the card the rest is skipped; a failed tag link or file write does not stop the later
// steps.
void BoardStore::seedOne(const FirstTimeSeed& seed, const QString& cardId, const QString& columnId,
                         const QString& notesFolder, double now) {
    std::optional<Card> existing;
    try {
        existing = m_db->fetchCard(cardId);
    } catch (const std::exception&) {
        // Counts as no card.
    }
    if (existing)
        return;

    Tag tag;
    try {
        // The tag is looked up by name without regard to case, so seeds with the same tag name
        // share one tag, and a tag that already exists keeps its own colour.
        tag = findOrCreateTag(seed.tagName, seed.tagColor);
    } catch (const std::exception& error) {
        seedLog(QStringLiteral("failed to create tag '") + seed.tagName + QStringLiteral("': ") + describe(error));
        return;
    }

    Card card;
    card.id = cardId;
    card.columnId = columnId;
    card.title = seed.title;
    card.description = seed.description;
    // The count of cards already in the column is the next free place at its end: with two cards
    // there the new one gets 2, and the append below makes the following one 3. An unknown column
    // counts as empty and gives 0.
    card.position = m_cardsByColumn.value(columnId).size();
    card.source = CardSource::manual;
    card.tags = {tag};
    card.cardType = CardType::task;
    card.createdAt = now;
    try {
        m_db->insertCard(card);
    } catch (const std::exception& error) {
        seedLog(QStringLiteral("failed to insert ") + cardId + QStringLiteral(": ") + describe(error));
        return;
    }
    // Done only after the insert succeeded, so the board does not show a card the database lacks.
    m_cardsByColumn[columnId].append(card);
    emit cardsByColumnChanged();
    m_cardColumnIndex.insert(cardId, columnId);

    if (SyncEngineRef* engine = m_syncEngine.data()) {
        std::optional<QString> payload;
        try {
            // The card already carries its tag here, although the row that links them is written
            // further down.
            payload = SyncPayloadCoder::encodeCardPayload(card);
        } catch (const std::exception&) {
            // Queued without a payload.
        }
        engine->enqueue(QStringLiteral("cards"), cardId, QStringLiteral("insert"), payload);
    }

    try {
        addTag(cardId, tag.id);
    } catch (const std::exception& error) {
        seedLog(QStringLiteral("failed to attach tag for ") + cardId + QStringLiteral(": ") + describe(error));
    }

    const QString text = updatingFrontmatterTags({seed.tagName}, seed.fileBody);
    try {
        // A file of that name stays as the user has it.
        SafeFileWriter::createNew(vaultpath::appendingPathComponent(notesFolder, seed.filename), text.toUtf8());
    } catch (const std::exception&) {
        // The card is linked to its entry all the same.
    }

    // An entry already stored for this folder and name is reused, so the file does not get a
    // second one.
    std::optional<FileEntry> entry;
    try {
        entry = m_db->fetchFile(notesFolder, seed.filename);
    } catch (const std::exception&) {
        // Counts as no entry.
    }
    if (!entry) {
        FileEntry created;
        created.id = newUuidString();
        created.folderPath = notesFolder;
        created.relativePath = seed.filename;
        created.title = seed.fileTitle;
        created.lastModified = now;
        created.createdAt = now;
        try {
            m_db->insertFileEntry(created);
        } catch (const std::exception& error) {
            seedLog(QStringLiteral("failed to insert file entry ") + seed.filename + QStringLiteral(": ") +
                    describe(error));
            return;
        }
        // From here on entry holds a value, whether found or just created, and the link below
        // relies on that.
        entry = created;
    }

    try {
        m_db->linkFile(cardId, entry->id, false);
    } catch (const std::exception& error) {
        seedLog(QStringLiteral("failed to link ") + seed.filename + QStringLiteral(" to ") + cardId +
                QStringLiteral(": ") + describe(error));
    }
}

} // namespace vantle
