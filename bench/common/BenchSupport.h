#pragma once

// Helpers the benchmarks share: plain sqlite3 calls for the hand-written
// baselines, and timing in alternating slices.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace vantle::bench {

// A path given from the folder of the bench's own program (a relative path
// keeps the compile line, and so the compile cache, the same in every clone).
inline QString besideBench(const char* relativePath) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(relativePath));
}

// Throws SQLite's message unless `rc` reports success.
inline void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A plain sqlite3 connection, the way a careful hand-written caller uses
// it: statements prepared once and kept. Closes them and itself at the end.
class RawDatabase {
public:
    RawDatabase(const QString& path, int openFlags) {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, openFlags, nullptr), m_db);
    }
    ~RawDatabase() {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    sqlite3* handle() const { return m_db; }

    void exec(const char* sql) { check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), m_db); }

    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), m_db);
        m_statements.push_back(statement);
        return statement;
    }

    // One step of a statement that returns no rows, then a reset.
    void run(sqlite3_stmt* statement) {
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        check(rc, m_db);
    }

    // Every row of the statement to `onRow`, then a reset.
    template <typename F>
    void step(sqlite3_stmt* statement, F&& onRow) {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            onRow(statement);
        sqlite3_reset(statement);
        check(rc, m_db);
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// Column `i` of the current row as text.
inline QString columnText(sqlite3_stmt* statement, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                             sqlite3_column_bytes(statement, i));
}

template <typename F>
double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The times of the layer and of the raw baseline, in total and per slice.
struct Timing {
    double raw = 0;
    double layer = 0;
    std::vector<double> sliceRatios;

    void add(double rawSeconds, double layerSeconds) {
        raw += rawSeconds;
        layer += layerSeconds;
        sliceRatios.push_back(layerSeconds / rawSeconds);
    }
    // The median slice ratio shrugs off the disk stalls that hit one slice.
    double ratio() const { return median(sliceRatios); }
};

// Runs slices 0 … slices-1 of each side, raw and layer taking turns to go
// first, so machine noise falls on both sides alike.
template <typename RawSlice, typename LayerSlice>
Timing alternate(int slices, RawSlice&& rawSlice, LayerSlice&& layerSlice) {
    Timing timing;
    for (int slice = 0; slice < slices; ++slice) {
        if (slice % 2 == 0) {
            const double r = seconds([&] { rawSlice(slice); });
            timing.add(r, seconds([&] { layerSlice(slice); }));
        } else {
            const double l = seconds([&] { layerSlice(slice); });
            timing.add(seconds([&] { rawSlice(slice); }), l);
        }
    }
    return timing;
}

// Points HOME and the XDG folders at `dir`, so a benchmark never touches the
// user's own files.
inline void useTemporaryHome(const QString& dir) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, dir.toUtf8());
}

// The longest gap, in ms, between the ticks of a 1 ms timer on the GUI thread
// while `work` runs the event loop. `onTick` runs at each tick; its time counts
// in the gap before the next one, so a read waiting for a lock shows there.
template <typename F, typename OnTick>
double longestStallMs(F&& work, OnTick&& onTick) {
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
        onTick();
    });
    sinceTick.start();
    ticker.start();
    work();
    longest = std::max(longest, sinceTick.nsecsElapsed());
    return double(longest) / 1e6;
}

template <typename F>
double longestStallMs(F&& work) {
    return longestStallMs(std::forward<F>(work), [] {});
}

} // namespace vantle::bench
