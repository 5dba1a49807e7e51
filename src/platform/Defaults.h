#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace vantle {

// The typed user-defaults store: one JSON file (mode 0600, written
// atomically) that keeps bool, number, string, data, array and dictionary
// values apart. A value read as the wrong kind reads as absent.
class Defaults : public QObject {
    Q_OBJECT
public:
    enum class Kind { Bool, Number, String, Data, Array, Dictionary };
    // When a set value reaches the file. Either way it reads back at once
    // and is announced at once; in the background the file is written on a
    // worker thread (its sync to disk can take long on a busy disk), later
    // saves never overwritten by earlier ones, and the application's exit
    // and this object's end wait for it.
    enum class Save { now, inBackground };

    explicit Defaults(QString filePath, QObject* parent = nullptr);
    ~Defaults() override;

    // The process-wide store at $XDG_CONFIG_HOME/vantle/defaults.json.
    static Defaults& standard();

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    std::optional<Kind> kindOf(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // A number that is integral, as a 64-bit integer.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QJsonArray> array(const QString& key) const;
    std::optional<QJsonObject> dictionary(const QString& key) const;

    void setBool(const QString& key, bool value, Save when = Save::now);
    void setNumber(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setArray(const QString& key, const QJsonArray& value);
    void setDictionary(const QString& key, const QJsonObject& value, Save when = Save::now);
    void remove(const QString& key);

    // Re-reads the file (another instance may have written it), once this
    // object's background saves are in it.
    void reload();
    // Blocks until the background saves asked for so far are in the file.
    void waitForSaves() const;

signals:
    void changed(const QString& key);

private:
    std::optional<QJsonValue> valueOf(const QString& key, Kind kind) const;
    void set(const QString& key, Kind kind, const QJsonValue& value, Save when = Save::now);
    void load();
    // Writes the entries as they are now; called without m_mutex.
    void save();
    // Called with m_mutex held.
    void saveInBackground();

    QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_entries;
    // A background save is queued or running; m_unsaved: it has more to
    // write. Guarded by m_saveMutex (taken after m_mutex, never before); a
    // standard mutex and condition, whose waits the race detector sees.
    mutable std::mutex m_saveMutex;
    mutable std::condition_variable m_saveDone;
    bool m_saving = false;
    bool m_unsaved = false;
    // Taken before m_mutex, never after it.
    QMutex m_fileMutex;
};

} // namespace vantle
