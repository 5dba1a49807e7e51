#pragma once

#include "platform/Error.h"

namespace vantle::db {

// An update or fetch by key found no row with that key.
class RecordNotFound : public Error {
public:
    RecordNotFound(QString table, QString key)
        : Error(QStringLiteral("No row in %1 with key %2").arg(table, key)), m_table(std::move(table)),
          m_key(std::move(key)) {}

    const QString& table() const { return m_table; }
    const QString& key() const { return m_key; }

private:
    QString m_table;
    QString m_key;
};

} // namespace vantle::db
