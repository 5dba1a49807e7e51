/*
 * Lets GoogleTest print Qt strings, lists and sets; the overloads sit in the global namespace,
 * where argument-dependent lookup finds them for Qt's types.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ostream>

// Readable failure messages for the Qt types these tests compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(", ").toStdString() << ']';
}

template <typename T>
void PrintTo(const QSet<T>& set, std::ostream* out) {
    QStringList items(set.begin(), set.end());
    // QSet has no stable order, so sorting keeps messages comparable.
    std::sort(items.begin(), items.end());
    *out << '{' << items.join(", ").toStdString() << '}';
}
