/*
 * Runs SQL on one SQLite connection and turns its results into Qt values. Most calls go through
 * run(), which leases a statement from the cache, refuses writes on a read-only connection, binds
 * the parameters and steps through the rows; the callers differ mainly in what their row callback
 * keeps and when it stops. executeScript() takes the same steps with statements it prepares one
 * after another. Dropped and altered tables reach the change tracker once their statement has
 * finished.
 */
#include "Connection.h"

#include "ChangeTracker.h"
#include "SqlError.h"
#include "StatementCache.h"

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>

namespace vantle::db {

namespace {

// Runs before binding and stepping, so a refused statement has changed nothing. SQLite counts a
// plain BEGIN or COMMIT as read-only, so those pass.
void ensureAllowed(const PreparedStatement& statement, bool writable) {
    if (!writable && !sqlite3_stmt_readonly(statement.handle))
        throw SqlError(SQLITE_READONLY, QStringLiteral("a read cannot change the database"), statement.sql);
}

// Compared with UTF-16 units for text and with bytes for blobs. A text of exactly 16384 units
// still uses the kept buffer, which then takes 49152 bytes.
constexpr qsizetype kLargeValue = 16 * 1024;

// Writes `text` as UTF-8 to `out`, which has room for three bytes per code
// unit; returns the length. Ids and keys are ASCII, copied without a decoder.
int toUtf8(const QString& text, char* out) {
    const ushort* in = text.utf16();
    const qsizetype size = text.size();
    ushort any = 0; // both loops vectorise; an early exit would not
    for (qsizetype i = 0; i < size; ++i)
        any |= in[i];
    // The OR of all units stays below 0x80 only when each of them does; a single "é" (0xE9) sends
    // the whole text to the encoder.
    if (any < 0x80) {
        for (qsizetype i = 0; i < size; ++i)
            out[i] = char(in[i]);
        return int(size);
    }
    // Three bytes a unit are enough: a single unit needs at most three, and a surrogate pair takes
    // four for its two units.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    return int(encoder.appendToBuffer(out, text) - out);
}

// The count must match exactly, because SQLite would not complain about a parameter left unbound.
// It is the highest parameter number, so a statement using ?1 twice expects one value.
void bindParameters(PreparedStatement& statement, const Params& params) {
    sqlite3_stmt* handle = statement.handle;
    const int expected = sqlite3_bind_parameter_count(handle);
    if (int(params.size()) != expected) {
        throw SqlError(
            SQLITE_RANGE,
            QStringLiteral("the statement takes %1 parameters, %2 given").arg(expected).arg(params.size()),
            statement.sql);
    }
    // Small texts (as UTF-8) and blobs are copied into buffers the statement
    // keeps and reuses, so SQLite need not copy them, and a released statement
    // points at nothing of the caller's. Large ones SQLite copies itself, so
    // that no cached statement holds on to their memory.
    if (statement.buffers.size() < size_t(expected))
        statement.buffers.resize(size_t(expected));
    for (int i = 0; i < expected; ++i) {
        const SqlValue::Storage& value = params[size_t(i)].storage();
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(handle, i + 1, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(handle, i + 1, *d);
        } else if (const auto* s = std::get_if<QString>(&value); s && s->size() > kLargeValue) {
            const QByteArray utf8 = s->toUtf8();
            // `utf8` dies at the end of this branch; SQLITE_TRANSIENT makes SQLite copy it before
            // the call returns.
            rc = sqlite3_bind_text(handle, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else if (s) {
            QByteArray& buffer = statement.buffers[size_t(i)];
            buffer.resize(s->size() * 3);
            const int length = toUtf8(*s, buffer.data());
            // SQLITE_STATIC makes SQLite keep the pointer, so the buffer must stay unchanged while
            // the statement runs. Each parameter has its own buffer, so binding the next one does
            // not disturb it.
            rc = sqlite3_bind_text(handle, i + 1, buffer.constData(), length, SQLITE_STATIC);
        } else if (const auto* b = std::get_if<QByteArray>(&value); b && b->size() > kLargeValue) {
            rc = sqlite3_bind_blob(handle, i + 1, b->constData(), int(b->size()), SQLITE_TRANSIENT);
        } else if (b) {
            QByteArray& buffer = statement.buffers[size_t(i)];
            buffer.resize(b->size());
            std::copy(b->cbegin(), b->cend(), buffer.begin());
            // SQLite binds a null data pointer as NULL; the zero-length zeroblob keeps an empty
            // blob distinct from NULL.
            rc = b->isEmpty() ? sqlite3_bind_zeroblob(handle, i + 1, 0)
                              : sqlite3_bind_blob(handle, i + 1, buffer.constData(), int(buffer.size()),
                                                  SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_null(handle, i + 1);
        }
        if (rc != SQLITE_OK)
            throw SqlError::fromConnection(sqlite3_db_handle(handle), rc, statement.sql);
    }
}

SqlValue column(sqlite3_stmt* handle, int i) {
    switch (sqlite3_column_type(handle, i)) {
    case SQLITE_INTEGER:
        return SqlValue(qint64(sqlite3_column_int64(handle, i)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(handle, i));
    case SQLITE_TEXT: {
        // The text is fetched before its length, since fetching may convert the value to UTF-8 and
        // change the byte count. SQLite's pointer lasts only until the next step, hence the copy.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, i));
        return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(handle, i)));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(handle, i));
        return SqlValue(QByteArray(bytes, sqlite3_column_bytes(handle, i)));
    }
    default:
        return SqlValue();
    }
}

// Appends without clearing, so `values` must come in empty.
void readColumns(sqlite3_stmt* handle, std::vector<SqlValue>& values) {
    const int count = sqlite3_column_count(handle);
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        values.push_back(column(handle, i));
}

Row currentRow(PreparedStatement& statement) {
    std::vector<SqlValue> values;
    readColumns(statement.handle, values);
    return Row(statement.columnNames(), std::move(values));
}

// Steps `statement` to its end, or until `onRow` returns false.
template <typename OnRow> void step(PreparedStatement& statement, ChangeTracker& tracker, OnRow&& onRow) {
    for (;;) {
        const int rc = sqlite3_step(statement.handle);
        if (rc == SQLITE_ROW) {
            if (!onRow(statement))
                return;
            continue;
        }
        if (rc == SQLITE_DONE) {
            // Reported only on completion, so a DROP or ALTER that fails is not counted as a
            // change.
            if (!statement.schemaTargets.empty())
                tracker.noteSchemaChange(statement.schemaTargets);
            return;
        }
        throw SqlError::fromConnection(sqlite3_db_handle(statement.handle), rc, statement.sql);
    }
}

} // namespace

// Doubles embedded quotes, so a table named a"b becomes "a""b" and stays one identifier.
QString quotedIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("\"%1\"").arg(quoted);
}

sqlite3* Connection::handle() const {
    return m_cache->db();
}

// The lease lasts until this returns or throws, so `onRow` runs while the statement is still in
// use and must copy what it keeps out of it.
template <typename OnRow> void Connection::run(const QString& sql, const Params& params, OnRow&& onRow) {
    StatementCache::Lease statement = m_cache->acquire(sql);
    ensureAllowed(*statement, m_writable);
    bindParameters(*statement, params);
    step(*statement, *m_tracker, onRow);
}

void Connection::execute(const QString& sql, const Params& params) {
    run(sql, params, [](PreparedStatement&) { return true; });
}

// Each statement is prepared after the previous one has run, so a script can create a table and
// then fill it. No parameters are passed: a placeholder throws. No transaction is opened here
// either, so when a statement fails, undoing the earlier ones is up to the caller's transaction.
void Connection::executeScript(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    qsizetype offset = 0;
    while (std::unique_ptr<PreparedStatement> statement = m_cache->prepareNext(utf8, offset)) {
        ensureAllowed(*statement, m_writable);
        bindParameters(*statement, {});
        step(*statement, *m_tracker, [](PreparedStatement&) { return true; });
    }
}

std::vector<Row> Connection::query(const QString& sql, const Params& params) {
    std::vector<Row> rows;
    run(sql, params, [&](PreparedStatement& s) {
        rows.push_back(currentRow(s));
        return true;
    });
    return rows;
}

std::optional<Row> Connection::queryOne(const QString& sql, const Params& params) {
    std::optional<Row> row;
    run(sql, params, [&](PreparedStatement& s) {
        row = currentRow(s);
        // Stops after the first row; without one, `row` stays empty.
        return false;
    });
    return row;
}

// The row passed to `onRow` is overwritten by the next one, so the callback must copy what it
// wants to keep.
void Connection::forEach(const QString& sql, const Params& params,
                         const std::function<void(const Row&)>& onRow) {
    // One row refilled for each result row: no allocation per row.
    Row row;
    run(sql, params, [&](PreparedStatement& s) {
        readColumns(s.handle, row.refill(s.columnNames()));
        onRow(row);
        return true;
    });
}

// A null result means either no row or a NULL in the first column; callers cannot tell which.
SqlValue Connection::scalar(const QString& sql, const Params& params) {
    SqlValue value;
    run(sql, params, [&](PreparedStatement& s) {
        if (sqlite3_column_count(s.handle) > 0)
            value = column(s.handle, 0);
        return false;
    });
    return value;
}

// Counts the rows of the last finished INSERT, UPDATE or DELETE; a SELECT in between does not
// reset it.
qint64 Connection::changes() const {
    return sqlite3_changes64(handle());
}

qint64 Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(handle());
}

// Selecting the constant 1 makes any match non-null. Views do not count, and NOCASE follows
// SQLite's own case-insensitive table names.
bool Connection::tableExists(const QString& table) {
    return !scalar(QStringLiteral(
                       "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
                   {table})
                .isNull();
}

QStringList Connection::tableColumns(const QString& table) {
    QStringList names;
    forEach(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), {table},
            [&](const Row& row) { names.append(row.text("name")); });
    return names;
}

// Only the table name is quoted; the definitions go in as SQL text. The two-argument arg() fills
// both places in one pass, so a "%2" within the name is left alone.
void Connection::createTable(const QString& table, const QStringList& columnDefinitions) {
    execute(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedIdentifier(table), columnDefinitions.join(u", ")));
}

// SQLite rejects some definitions here that CREATE TABLE accepts, such as a UNIQUE or PRIMARY KEY
// column, and the call then throws.
void Connection::addColumn(const QString& table, const QString& columnDefinition) {
    execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quotedIdentifier(table), columnDefinition));
}

// There is no IF EXISTS, so dropping a missing table throws.
void Connection::dropTable(const QString& table) {
    execute(QStringLiteral("DROP TABLE %1").arg(quotedIdentifier(table)));
}

} // namespace vantle::db
