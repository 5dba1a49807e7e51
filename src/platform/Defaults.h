#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

namespace vantle {

// The typed user-defaults store: one JSON file (mode 0600, written
// atomically) that keeps bool, number, string, data, array and dictionary
// values apart. A value read as the wrong kind reads as absent.
class Defaults : public QObject {
    Q_OBJECT
public:
    enum class Kind { Bool, Number, String, Data, Array, Dictionary };

    explicit Defaults(QString filePath, QObject* parent = nullptr);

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

    void setBool(const QString& key, bool value);
    void setNumber(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setArray(const QString& key, const QJsonArray& value);
    void setDictionary(const QString& key, const QJsonObject& value);
    void remove(const QString& key);

    // Re-reads the file (another instance may have written it).
    void reload();

signals:
    void changed(const QString& key);

private:
    std::optional<QJsonValue> valueOf(const QString& key, Kind kind) const;
    void set(const QString& key, Kind kind, const QJsonValue& value);
    void load();
    bool save() const;

    QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_entries;
};

} // namespace vantle
