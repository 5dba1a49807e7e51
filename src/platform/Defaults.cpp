/*
 * Holds the settings as one JSON object in memory and writes that whole object to the file after a
 * change. Setters pass through set(), which stores the kind beside the value; getters pass through
 * valueOf(), which checks both. Saving happens on the caller's thread or through a single
 * background saver that gathers bursts of changes. Three locks split the work: m_mutex for the
 * entries, m_fileMutex for the order of writes and m_saveMutex for the saver's state.
 */
#include "Defaults.h"

#include "AppPaths.h"
#include "BackgroundPool.h"
#include "Log.h"
#include "SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThreadPool>

#include <cmath>

namespace vantle {

namespace {
// Each entry is stored as {"kind": <name>, "value": <value>}; data is base64.
constexpr const char* kKindNames[] = {"bool", "number", "string", "data", "array", "dictionary"};

// The enum's value is the index here and in kindFromName(), so kKindNames must keep the order of
// Kind. The names are also what the file holds.
QString kindName(Defaults::Kind kind) { return QString::fromLatin1(kKindNames[int(kind)]); }

std::optional<Defaults::Kind> kindFromName(const QString& name) {
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(kKindNames[i]))
            return Defaults::Kind(i);
    }
    return std::nullopt;
}

// Guards against an entry whose value does not fit its stated kind, as in a file edited by hand.
// Data passes as any string here; data() checks the base64.
bool valueMatchesKind(const QJsonValue& value, Defaults::Kind kind) {
    switch (kind) {
    case Defaults::Kind::Bool: return value.isBool();
    case Defaults::Kind::Number: return value.isDouble();
    case Defaults::Kind::String:
    case Defaults::Kind::Data: return value.isString();
    case Defaults::Kind::Array: return value.isArray();
    case Defaults::Kind::Dictionary: return value.isObject();
    }
    return false;
}
} // namespace

Defaults::Defaults(QString filePath, QObject* parent) : QObject(parent), m_filePath(std::move(filePath)) {
    load();
}

// The background task uses this object, so it must have finished before the members go.
Defaults::~Defaults() { waitForSaves(); }

Defaults& Defaults::standard() {
    // Never deleted, so its destructor does not wait for saves; at the application's end the
    // background pool's waitForDone() does.
    static Defaults* instance = new Defaults(AppPaths::configDir() + "/defaults.json");
    return *instance;
}

void Defaults::load() {
    QFile file(m_filePath);
    QJsonObject entries;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // A file that cannot be opened or does not hold an object leaves the store empty.
        if (doc.isObject())
            entries = doc.object();
        else
            Log::info("[Defaults] ignoring unreadable " + m_filePath + ": " + error.errorString());
    }
    // Reading and parsing are done by now, so readers wait only for the swap.
    QMutexLocker lock(&m_mutex);
    m_entries = entries;
}

void Defaults::reload() {
    // A file read before a pending save lands would take its value back.
    waitForSaves();
    load();
}

void Defaults::waitForSaves() const {
    std::unique_lock lock(m_saveMutex);
    // The saver clears m_saving only once it finds nothing unsaved, so this also covers changes
    // made while it was writing.
    m_saveDone.wait(lock, [this] { return !m_saving; });
}

void Defaults::save() {
    // The entries are read under the file's lock, so a later write always
    // carries later entries; m_mutex is not held across the disk, so
    // readers never wait for it.
    QMutexLocker file(&m_fileMutex);
    QByteArray bytes;
    {
        QMutexLocker lock(&m_mutex);
        bytes = QJsonDocument(m_entries).toJson(QJsonDocument::Compact);
    }
    AppPaths::ensureDir(QFileInfo(m_filePath).absolutePath(), 0700);
    try {
        SafeFileWriter::replace(m_filePath, bytes, 0600);
    } catch (const SafeFileWriter::Failure& failure) {
        // A failed write is only logged: the new value stays in memory and goes out with the next
        // save that succeeds.
        Log::info(QStringLiteral("[Defaults] ") + failure.description());
    }
}

void Defaults::saveInBackground() {
    // Called with m_mutex held, after the entry changed. One saver at a time
    // writes the newest entries until nothing is left unsaved.
    {
        const std::lock_guard lock(m_saveMutex);
        m_unsaved = true;
        // The running saver will see m_unsaved and go round again. Ten changes during one write
        // thus cost one more write, not ten.
        if (m_saving)
            return;
        m_saving = true;
    }
    BackgroundPool::instance()->start([this] {
        for (;;) {
            {
                const std::lock_guard lock(m_saveMutex);
                // The check and the clearing of m_saving share one lock, so a change made at this
                // moment either is seen here or starts a new saver.
                if (!m_unsaved) {
                    m_saving = false;
                    // Notified under the lock, so a waiting destructor cannot go on and destroy
                    // the condition during the call.
                    m_saveDone.notify_all();
                    return;
                }
                // Cleared before the write: a change that arrives during save() sets it again and
                // gets its own round. Clearing it afterwards would lose that change.
                m_unsaved = false;
            }
            save();
        }
    });
}

bool Defaults::contains(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_entries.contains(key);
}

std::optional<Defaults::Kind> Defaults::kindOf(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    // A missing key gives an empty object, whose empty kind name matches no kind.
    const QJsonObject entry = m_entries.value(key).toObject();
    return kindFromName(entry.value("kind").toString());
}

std::optional<QJsonValue> Defaults::valueOf(const QString& key, Kind kind) const {
    QMutexLocker lock(&m_mutex);
    const QJsonObject entry = m_entries.value(key).toObject();
    if (kindFromName(entry.value("kind").toString()) != kind)
        return std::nullopt;
    const QJsonValue value = entry.value("value");
    if (!valueMatchesKind(value, kind))
        return std::nullopt;
    return value;
}

std::optional<bool> Defaults::boolValue(const QString& key) const {
    if (auto v = valueOf(key, Kind::Bool))
        return v->toBool();
    return std::nullopt;
}

std::optional<double> Defaults::number(const QString& key) const {
    if (auto v = valueOf(key, Kind::Number))
        return v->toDouble();
    return std::nullopt;
}

std::optional<qint64> Defaults::integer(const QString& key) const {
    const auto n = number(key);
    // 3.0 reads as 3, while 3.5, infinity and NaN read as absent.
    if (!n || !std::isfinite(*n) || std::trunc(*n) != *n)
        return std::nullopt;
    return qint64(*n);
}

std::optional<QString> Defaults::string(const QString& key) const {
    if (auto v = valueOf(key, Kind::String))
        return v->toString();
    return std::nullopt;
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    auto v = valueOf(key, Kind::Data);
    if (!v)
        return std::nullopt;
    // Strict decoding: one bad character makes the whole value absent instead of yielding altered
    // bytes.
    auto decoded = QByteArray::fromBase64Encoding(v->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QJsonArray> Defaults::array(const QString& key) const {
    if (auto v = valueOf(key, Kind::Array))
        return v->toArray();
    return std::nullopt;
}

std::optional<QJsonObject> Defaults::dictionary(const QString& key) const {
    if (auto v = valueOf(key, Kind::Dictionary))
        return v->toObject();
    return std::nullopt;
}

void Defaults::set(const QString& key, Kind kind, const QJsonValue& value, Save when) {
    QMutexLocker lock(&m_mutex);
    m_entries.insert(key, QJsonObject{{"kind", kindName(kind)}, {"value", value}});
    if (when == Save::inBackground) {
        saveInBackground();
        lock.unlock();
    } else {
        // save() takes m_mutex itself, after m_fileMutex. Still holding it here would deadlock.
        lock.unlock();
        save();
    }
    // Sent with no lock held, so a directly connected slot may read or set values. It is sent even
    // when the value is unchanged.
    emit changed(key);
}

void Defaults::setBool(const QString& key, bool value, Save when) { set(key, Kind::Bool, value, when); }
void Defaults::setNumber(const QString& key, double value) { set(key, Kind::Number, value); }
void Defaults::setString(const QString& key, const QString& value) { set(key, Kind::String, value); }
void Defaults::setData(const QString& key, const QByteArray& value) {
    set(key, Kind::Data, QString::fromLatin1(value.toBase64()));
}
void Defaults::setArray(const QString& key, const QJsonArray& value) { set(key, Kind::Array, value); }
void Defaults::setDictionary(const QString& key, const QJsonObject& value, Save when) {
    set(key, Kind::Dictionary, value, when);
}

void Defaults::remove(const QString& key) {
    {
        QMutexLocker lock(&m_mutex);
        // Removing an absent key neither writes the file nor announces a change.
        if (!m_entries.contains(key))
            return;
        m_entries.remove(key);
        lock.unlock();
        save();
    }
    emit changed(key);
}

} // namespace vantle
