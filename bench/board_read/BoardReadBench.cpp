// Reading a whole board through DatabaseManager (columns, cards by column with
// their tags, linked files by card) against the same rows read with plain
// sqlite3 calls into the same values, on the same database file, in
// alternating slices. Prints the layer/raw time ratio beside its goal.

#include "../common/BenchSupport.h"

#include "model/DatabaseManager.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <random>

using namespace vantle;

namespace {

constexpr int kCards = 10'000;
constexpr int kTags = 300;
constexpr int kTagLinks = 30'000; // three per card
constexpr int kFiles = 2'500;
constexpr int kFileLinks = 5'000;
constexpr int kSlices = 15;

// Everything the board load reads.
struct Board {
    QList<Column> columns;
    QHash<QString, QList<Card>> cardsByColumn;
    QHash<QString, QList<FileEntry>> filesByCard;
};

// ---- The board ----

QString uuid(std::mt19937& random) {
    // Gives 32 upper-case hex digits without dashes. The distribution is over unsigned because the
    // standard allows no char types there. The caller's generator moves on with each call, so
    // later ids and picks depend on the order of the calls.
    std::uniform_int_distribution<unsigned> byte(0, 255);
    QByteArray bytes(16, 0);
    for (char& b : bytes)
        b = char(byte(random));
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

void populate(DatabaseManager& manager) {
    // The fixed seed gives the same ids and picks on each run with the same standard library.
    // Columns, tags and files go in before the cards, whose rows and links take their ids from
    // these lists.
    std::mt19937 random(7);
    manager.dbQueue().write([&](db::Connection& conn) {
        QStringList columnIds;
        // Columns the database already holds take part too: the cards are spread over them and the
        // four added below.
        for (const db::Row& row : conn.query("SELECT id FROM columns ORDER BY position"))
            columnIds << row.text("id");
        for (int i = 0; i < 4; ++i) {
            columnIds << uuid(random);
            conn.execute(
                "INSERT INTO columns (id, title, position, createdAt, type) VALUES (?, ?, ?, ?, 'standard')",
                {columnIds.last(), QStringLiteral("Project %1").arg(i), 4 + i, 1.7e9});
        }
        QStringList tagIds;
        for (int i = 0; i < kTags; ++i) {
            tagIds << uuid(random);
            conn.execute("INSERT INTO tags (id, name, color, createdAt) VALUES (?, ?, ?, ?)",
                         {tagIds.last(), QStringLiteral("tag %1").arg(i), "#60a5fa", 1.7e9 + i});
        }
        QStringList fileIds;
        for (int i = 0; i < kFiles; ++i) {
            fileIds << uuid(random);
            // Files 0, 3, 6 and so on get a NULL hash, so that both readers meet the NULL case.
            conn.execute(
                "INSERT INTO file_index (id, folderPath, relativePath, title, contentHash, lastModified, "
                "createdAt) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {fileIds.last(), "/home/user/Documents/vantle", QStringLiteral("notes/file-%1.md").arg(i),
                 QStringLiteral("File %1").arg(i), i % 3 ? db::SqlValue("abcdef0123456789") : db::SqlValue(),
                 1.7e9 + i, 1.7e9});
        }
        std::uniform_int_distribution<int> pickColumn(0, int(columnIds.size()) - 1);
        std::uniform_int_distribution<int> pickTag(0, kTags - 1);
        // The next free position in each column. Positions run 0, 1, 2 without repeats inside a
        // column, so position alone settles the order of its cards.
        QList<int> perColumn(columnIds.size(), 0);
        for (int i = 0; i < kCards; ++i) {
            const int column = pickColumn(random);
            const QString id = uuid(random);
            const bool rich = i % 4 == 0;
            // The different divisors mix NULL and set values across the cards: card 50 has a due
            // date and an attachment but no description, context or priority, and is not done.
            // Attachments come on each fiftieth card, 200 in all.
            conn.execute(
                "INSERT INTO cards (id, columnId, title, description, context, position, source, priority, "
                "dueDate, cardType, isDone, createdAt, updatedAt, attachmentsJson) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, columnIds[column], QStringLiteral("Card %1: follow up on the quarterly plan").arg(i),
                 rich ? db::SqlValue("A description of a few words that a person wrote for the card.")
                      : db::SqlValue(),
                 rich ? db::SqlValue("Some background.") : db::SqlValue(), perColumn[column]++,
                 i % 3 ? "manual" : "granola", i % 2 ? db::SqlValue("high") : db::SqlValue(),
                 i % 5 ? db::SqlValue() : db::SqlValue("2026-03-05"), "task", i % 7 == 0, 1.7e9 + i,
                 1.7e9 + i, i % 50 ? "[]" : R"([{"filename":"screenshot.png","createdAt":1700000000}])"});
            // Three distinct tags per card.
            QSet<int> chosen;
            // A set drops repeated picks, so the loop draws until there are 3 different tags. It
            // has no fixed order, so which tag gets position 0 is arbitrary; the stored position
            // is what Raw sorts by.
            while (chosen.size() < kTagLinks / kCards)
                chosen.insert(pickTag(random));
            int position = 0;
            for (int tag : chosen)
                conn.execute("INSERT INTO card_tags (cardId, tagId, position) VALUES (?, ?, ?)",
                             {id, tagIds[tag], position++});
            // Card i takes files 2i and 2i+1, wrapped at 2,500: card 1249 has 2498 and 2499, card
            // 1250 starts again at 0 and 1. Each file ends up with two cards, and no card has the
            // same file twice.
            if (i < kFileLinks / 2) {
                for (int k = 0; k < 2; ++k)
                    conn.execute(
                        "INSERT INTO card_files (cardId, fileId, linkedAt, isSource) VALUES (?, ?, ?, 0)",
                        {id, fileIds[(i * 2 + k) % kFiles], 1.7e9});
            }
        }
    });
}

// ---- The layer ----

Board readThroughLayer(const DatabaseManager& manager) {
    return Board{manager.fetchColumns(), manager.fetchCardsByColumn(), manager.fetchLinkedFilesByCard()};
}

// ---- Plain sqlite3 calls ----

// The way a careful hand-written caller reads the board: statements prepared
// once, columns taken by index, the same values built.
class Raw {
public:
    // Opens a second, read-only connection, so the file and its tables must exist before this: the
    // constructor prepares its statements against them.
    explicit Raw(const QString& path) : m_db(path, SQLITE_OPEN_READONLY) {
        m_columns =
            m_db.prepare("SELECT id, title, position, type, createdAt FROM columns ORDER BY position");
        // read() takes these columns by number, so this list and the indexes there must change
        // together. Rows of all board columns come mixed, by position first; read() deals them out
        // into lists that keep that order.
        m_cards = m_db.prepare("SELECT id, columnId, title, description, context, contextSnippet, position, "
                               "source, sourceId, sourceMeetingTitle, topicKey, priority, dueDate, cardType, "
                               "confidence, attachmentsJson, isDone, createdAt FROM cards "
                               "ORDER BY position, createdAt, id");
        m_tags = m_db.prepare("SELECT ct.cardId, t.id, t.name, t.color, t.createdAt FROM card_tags ct "
                              "JOIN tags t ON t.id = ct.tagId ORDER BY ct.cardId, ct.position");
        m_files =
            m_db.prepare("SELECT cf.cardId, f.id, f.folderPath, f.relativePath, f.title, f.contentHash, "
                         "f.lastModified, f.createdAt FROM card_files cf "
                         "JOIN file_index f ON f.id = cf.fileId ORDER BY cf.cardId, f.title");
    }

    Board read() {
        // One transaction around the four statements gives them a single view of the database and
        // spares SQLite taking its lock for each one.
        m_db.exec("BEGIN");
        Board board;
        m_db.step(m_columns, [&](sqlite3_stmt* s) {
            board.columns.append(Column{text(s, 0), text(s, 1), sqlite3_column_int64(s, 2),
                                        fromString<ColumnType>(text(s, 3)).value_or(ColumnType::standard),
                                        sqlite3_column_double(s, 4)});
        });
        // Tags are gathered before the cards, since each card takes its finished list from here
        // when its row is read.
        QHash<QString, QList<Tag>> tagsByCard;
        m_db.step(m_tags, [&](sqlite3_stmt* s) {
            tagsByCard[text(s, 0)].append(
                Tag{text(s, 1), text(s, 2), text(s, 3), sqlite3_column_double(s, 4)});
        });
        m_db.step(m_cards, [&](sqlite3_stmt* s) {
            Card card;
            card.id = text(s, 0);
            card.columnId = text(s, 1);
            card.title = text(s, 2);
            card.description = optionalText(s, 3);
            card.context = optionalText(s, 4);
            card.contextSnippet = optionalText(s, 5);
            card.position = sqlite3_column_int64(s, 6);
            card.source = enumValue<CardSource>(s, 7);
            card.sourceId = optionalText(s, 8);
            card.sourceMeetingTitle = optionalText(s, 9);
            card.topicKey = optionalText(s, 10);
            card.priority = enumValue<Priority>(s, 11);
            card.dueDate = optionalText(s, 12);
            card.cardType = enumValue<CardType>(s, 13);
            // SQLite gives 0.0 for a NULL read as a double, so without the check a missing
            // confidence would look like a real zero.
            if (sqlite3_column_type(s, 14) != SQLITE_NULL)
                card.confidence = sqlite3_column_double(s, 14);
            card.attachments = attachments(s, 15);
            card.isDone = sqlite3_column_int64(s, 16) != 0;
            card.createdAt = sqlite3_column_double(s, 17);
            // value() yields an empty list for a card without tags and adds no entry to the hash.
            card.tags = tagsByCard.value(card.id);
            // std::move only casts here; the card is emptied inside append, after its columnId has
            // served as the key.
            board.cardsByColumn[card.columnId].append(std::move(card));
        });
        m_db.step(m_files, [&](sqlite3_stmt* s) {
            board.filesByCard[text(s, 0)].append(FileEntry{text(s, 1), text(s, 2), text(s, 3), text(s, 4),
                                                           optionalText(s, 5), sqlite3_column_double(s, 6),
                                                           sqlite3_column_double(s, 7)});
        });
        m_db.exec("COMMIT");
        return board;
    }

private:
    static QString text(sqlite3_stmt* s, int i) { return bench::columnText(s, i); }
    // Tells NULL from an empty text: NULL becomes no value, an empty text stays a value.
    static std::optional<QString> optionalText(sqlite3_stmt* s, int i) {
        if (sqlite3_column_type(s, i) == SQLITE_NULL)
            return std::nullopt;
        return text(s, i);
    }
    template <typename E> static std::optional<E> enumValue(sqlite3_stmt* s, int i) {
        if (sqlite3_column_type(s, i) == SQLITE_NULL)
            return std::nullopt;
        return fromString<E>(text(s, i));
    }
    static QList<CardAttachment> attachments(sqlite3_stmt* s, int i) {
        const QByteArray json(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                              sqlite3_column_bytes(s, i));
        // Skips the JSON parser for the usual empty list, 9,800 of the 10,000 cards here. Text
        // that does not parse gives an empty array below, and so an empty list as well.
        if (json == "[]")
            return {};
        QList<CardAttachment> result;
        for (const QJsonValue& value : QJsonDocument::fromJson(json).array()) {
            const QJsonObject object = value.toObject();
            result.append(
                CardAttachment{object.value("filename").toString(), object.value("createdAt").toDouble()});
        }
        return result;
    }

    bench::RawDatabase m_db;
    sqlite3_stmt* m_columns = nullptr;
    sqlite3_stmt* m_cards = nullptr;
    sqlite3_stmt* m_tags = nullptr;
    sqlite3_stmt* m_files = nullptr;
};

// ---- Comparing and timing ----

// A digest of every value of the board, in order, so the two sides can be
// checked to have read the same thing.
QByteArray digest(const Board& board) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The zero byte ends each value, so that "ab" then "c" hashes differently from "a" then "bc".
    auto add = [&](const QString& text) { hash.addData(text.toUtf8().append('\0')); };
    // 17 significant digits are enough to tell two different doubles apart.
    auto addNumber = [&](double value) { add(QString::number(value, 'g', 17)); };
    for (const Column& column : board.columns) {
        add(column.id), add(column.title), addNumber(column.position), add(toString(column.type));
        addNumber(column.createdAt);
    }
    // A QHash has no fixed key order, so two equal boards could list their keys differently;
    // sorting makes the digests comparable.
    QStringList keys = board.cardsByColumn.keys();
    keys.sort();
    // Column keys are not hashed, so a column with an empty list counts the same as one with no
    // entry. The file loop below does hash its keys, and there the two would differ.
    for (const QString& key : keys) {
        for (const Card& card : board.cardsByColumn.value(key)) {
            add(QString::fromUtf8(QJsonDocument(card.toJson()).toJson(QJsonDocument::Compact)));
            addNumber(card.position);
        }
    }
    keys = board.filesByCard.keys();
    keys.sort();
    for (const QString& key : keys) {
        add(key);
        for (const FileEntry& file : board.filesByCard.value(key))
            add(QString::fromUtf8(QJsonDocument(file.toJson()).toJson(QJsonDocument::Compact)));
    }
    return hash.result();
}

} // namespace

int main() {
    // Declared outside the try block so that it outlives the manager and the raw reader: the
    // folder goes only after both are destroyed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "board_read_bench: no temporary folder\n");
        return 1;
    }
    // The manager opens its database in the data folder; keep it private.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    try {
        DatabaseManager manager(false);
        populate(manager);
        Raw raw(DatabaseManager::databasePath());

        // Warm both sides, and check that they read the same board.
        const Board fromLayer = readThroughLayer(manager);
        const Board fromRaw = raw.read();
        qsizetype cardCount = 0;
        for (const QList<Card>& cards : fromLayer.cardsByColumn)
            cardCount += cards.size();
        // The count catches both sides being equally short, which equal digests alone would let
        // through.
        if (cardCount != kCards || digest(fromLayer) != digest(fromRaw)) {
            std::fprintf(stderr, "board_read_bench: the two sides read different boards\n");
            return 1;
        }

        // Each lambda drops its board before it returns, so freeing the values is part of the work
        // on both sides.
        const bench::Timing timing = bench::alternate(
            kSlices, [&](int) { raw.read(); }, [&](int) { readThroughLayer(manager); });
        std::printf("board_read_bench: %d cards in %lld columns, %d tag links, %d file links, on-disk file\n",
                    kCards, qlonglong(fromLayer.columns.size()), kTagLinks, kFileLinks);
        std::printf(
            "board_read_bench whole-board read   layer/raw %.2f  (goal <= 1.3x; median of %d alternating "
            "slices)\n",
            timing.ratio(), kSlices);
        // Both totals are treated as seconds over all slices: 0.6 s over 15 reads prints as 40 ms.
        std::printf("board_read_bench                    raw %7.2f ms  layer %7.2f ms  per read\n",
                    timing.raw * 1e3 / kSlices, timing.layer * 1e3 / kSlices);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "board_read_bench: %s\n", error.what());
        return 1;
    }
    // The goal is only printed: the exit code is 0 whatever the ratio, and 1 for a failed setup,
    // differing boards or an exception.
    return 0;
}
