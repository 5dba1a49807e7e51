// The database layer against raw sqlite3 calls on the same schema and data:
// one-row write transactions and key lookups, run in alternating chunks so
// both sides see the same machine state. Prints layer/raw time ratios.

#include "../common/BenchSupport.h"

#include "db/Database.h"

#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace vantle::db;
using vantle::bench::Timing;

namespace {

constexpr int kWrites = 10'000;
constexpr int kLookups = 100'000;
constexpr int kChunks = 50; // alternating slices, so disk noise falls on both sides alike

const char* const kSchema = "CREATE TABLE cards (id TEXT PRIMARY KEY, title TEXT NOT NULL, "
                            "position INTEGER NOT NULL, createdAt DOUBLE NOT NULL)";
// With this off SQLite does not wait for data to reach the disk, so the times show the cost of the
// calls more than of the drive.
const char* const kSynchronous = "PRAGMA synchronous = OFF";
const char* const kInsert = "INSERT INTO cards (id, title, position, createdAt) VALUES (?1, ?2, ?3, ?4)";
const char* const kLookup = "SELECT title, position FROM cards WHERE id = ?1";

// Parallel vectors: index i is the same card in each. Both text forms are made ahead, so neither
// side converts its input while timed. Raw binds pointers into the UTF-8 arrays, so they must stay
// alive and unchanged.
struct Data {
    std::vector<QString> ids;
    std::vector<QByteArray> idsUtf8;
    std::vector<QString> titles;
    std::vector<QByteArray> titlesUtf8;
    std::vector<int> lookupOrder;
};

Data makeData() {
    Data data;
    for (int i = 0; i < kWrites; ++i) {
        data.ids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        data.idsUtf8.push_back(data.ids.back().toUtf8());
        data.titles.push_back(QStringLiteral("Card number %1 of the benchmark").arg(i));
        data.titlesUtf8.push_back(data.titles.back().toUtf8());
    }
    // The fixed seed repeats the same order of picks in each run of a build, though the ids
    // themselves are new. Both bounds are inclusive; with 100,000 picks from 10,000 cards each is
    // read about ten times.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, kWrites - 1);
    for (int i = 0; i < kLookups; ++i)
        data.lookupOrder.push_back(pick(random));
    return data;
}

// Plain C API use, the way a careful hand-written caller would: statements
// prepared once, texts bound without copies.
class Raw {
public:
    explicit Raw(const QString& path) : m_db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        m_db.exec("PRAGMA foreign_keys = ON");
        m_db.exec(kSynchronous);
        m_db.exec(kSchema);
        // Prepared after the schema has run, because SQLite compiles a statement against tables
        // that already exist.
        m_begin = m_db.prepare("BEGIN IMMEDIATE");
        m_commit = m_db.prepare("COMMIT");
        m_insert = m_db.prepare(kInsert);
        m_lookup = m_db.prepare(kLookup);
    }

    // One transaction per row, in three prepared steps. SQLITE_STATIC makes SQLite keep the
    // pointers without copying, which holds because `data` outlives the calls.
    void insert(const Data& data, int i) {
        m_db.run(m_begin);
        sqlite3_bind_text(m_insert, 1, data.idsUtf8[i].constData(), int(data.idsUtf8[i].size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 2, data.titlesUtf8[i].constData(), int(data.titlesUtf8[i].size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(m_insert, 3, i);
        sqlite3_bind_double(m_insert, 4, 1.7e9 + i);
        m_db.run(m_insert);
        m_db.run(m_commit);
    }

    // Returns position plus title length, so the sums of both sides can be compared: card 7 has a
    // title of 30 characters and gives 37. A missing row gives -1, as in Layer.
    qint64 lookup(const Data& data, int i) {
        sqlite3_bind_text(m_lookup, 1, data.idsUtf8[i].constData(), int(data.idsUtf8[i].size()), SQLITE_STATIC);
        qint64 result = -1;
        if (sqlite3_step(m_lookup) == SQLITE_ROW) {
            // Has to be read before the reset, which ends the life of the column's text. Building
            // a QString matches what the layer hands back.
            const QString title = vantle::bench::columnText(m_lookup, 0);
            result = sqlite3_column_int64(m_lookup, 1) + title.size();
        }
        sqlite3_reset(m_lookup);
        return result;
    }

private:
    vantle::bench::RawDatabase m_db;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_lookup = nullptr;
};

class Layer {
public:
    explicit Layer(const QString& path) : m_db(Database::open(path)) {
        // The setting belongs to a connection, not to the file, so it is made on the handle
        // itself. SQLite refuses to change it inside an open transaction.
        m_db->read([](Connection& c) { sqlite3_exec(c.handle(), kSynchronous, nullptr, nullptr, nullptr); });
        m_db->write([](Connection& c) { c.execute(QString::fromUtf8(kSchema)); });
    }

    void insert(const Data& data, int i) {
        // The values follow ?1 to ?4 of kInsert and equal those Raw binds, so both files get the
        // same rows.
        m_db->write([&](Connection& c) { c.execute(m_insert, {data.ids[i], data.titles[i], i, 1.7e9 + i}); });
    }

    qint64 lookup(const Data& data, int i) {
        const std::optional<Row> row = m_db->read([&](Connection& c) { return c.queryOne(m_lookup, {data.ids[i]}); });
        return row ? row->integer("position") + row->text("title").size() : -1;
    }

private:
    std::unique_ptr<Database> m_db;
    // Converted once here, so the timed calls do not pay for turning the SQL into a QString.
    const QString m_insert = QString::fromUtf8(kInsert);
    const QString m_lookup = QString::fromUtf8(kLookup);
};

// Runs operations 0 … count-1 on each side in kChunks slices, raw and layer
// taking turns to go first.
template <typename RawOp, typename LayerOp>
Timing alternate(int count, RawOp&& rawOp, LayerOp&& layerOp) {
    // Integer division: 10,000 writes make slices of 200 and 100,000 lookups slices of 2,000. A
    // count that kChunks does not divide would lose its remainder.
    const int slice = count / kChunks;
    // Turns an operation on one index into one on a slice: with 200 per slice, chunk 3 runs 600 to
    // 799. It holds `op` by reference, which lasts because the slices run before this function
    // returns.
    const auto inSlices = [slice](auto& op) {
        return [&op, slice](int chunk) {
            for (int i = chunk * slice; i < (chunk + 1) * slice; ++i)
                op(i);
        };
    };
    // The namespace is needed: the bare name would find this function again.
    return vantle::bench::alternate(kChunks, inSlices(rawOp), inSlices(layerOp));
}

// The median ratio is the figure to hold against the goal; the total ratio below it still includes
// slices hit by a disk stall. The goal is only printed and does not affect the exit code. For
// 10,000 operations, 0.05 s shows as 50 ms and 5 us each.
void report(const char* what, int count, const Timing& t) {
    std::printf("db_bench %-20s layer/raw %.3f  (goal <= 1.10; median of %zu alternating slices)\n", what,
                t.ratio(), t.sliceRatios.size());
    std::printf("db_bench %-20s raw %8.1f ms  layer %8.1f ms  in total (ratio %.3f)\n", "", t.raw * 1e3,
                t.layer * 1e3, t.layer / t.raw);
    std::printf("db_bench %-20s raw %8.2f us  layer %8.2f us  per operation\n", "", t.raw * 1e6 / count,
                t.layer * 1e6 / count);
}

} // namespace

int main() {
    // Declared before the databases, so it is destroyed after they have closed their files.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "db_bench: no temporary folder\n");
        return 1;
    }
    try {
        const Data data = makeData();
        Raw raw(dir.filePath("raw.db"));
        Layer layer(dir.filePath("layer.db"));

        // Must run before the lookups, which read the rows inserted here.
        Timing writes = alternate(kWrites, [&](int i) { raw.insert(data, i); }, [&](int i) { layer.insert(data, i); });
        qint64 rawSum = 0, layerSum = 0;
        Timing lookups = alternate(
            kLookups, [&](int i) { rawSum += raw.lookup(data, data.lookupOrder[i]); },
            [&](int i) { layerSum += layer.lookup(data, data.lookupOrder[i]); });
        // Both sides used the same order of picks, so equal data gives equal sums. Comparing them
        // also puts the lookup results to use.
        if (rawSum != layerSum) {
            std::fprintf(stderr, "db_bench: the two sides read different data\n");
            return 1;
        }
        std::printf("db_bench: %d one-row write transactions, %d key lookups, on-disk files, %s on both sides\n",
                    kWrites, kLookups, kSynchronous);
        report("write transactions", kWrites, writes);
        report("key lookups", kLookups, lookups);
    } catch (const std::exception& error) {
        // Failures that check() throws in the raw calls arrive here with SQLite's message.
        std::fprintf(stderr, "db_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
