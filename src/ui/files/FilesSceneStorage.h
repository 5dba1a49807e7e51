#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace vantle {

class Defaults;

// Values a window keeps for its files screen across restarts of the window
// ("filesView.selectedFileId", "filesView.expandedFavorites"). The shell
// hands in its window's storage; the default keeps them in memory.
class FilesSceneStorage {
public:
    virtual ~FilesSceneStorage() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

class MemorySceneStorage : public FilesSceneStorage {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    void setValue(const QString& key, const QVariant& value) override {
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
    }

private:
    QHash<QString, QVariant> m_values;
};

// The main window's values in the user's defaults, so that a restart
// reopens the last file. Strings and booleans are kept; anything else is
// dropped.
class DefaultsSceneStorage : public FilesSceneStorage {
public:
    explicit DefaultsSceneStorage(Defaults& defaults) : m_defaults(defaults) {}
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;

private:
    Defaults& m_defaults;
};

} // namespace vantle
