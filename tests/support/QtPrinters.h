#pragma once

#include <QByteArray>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <ostream>

// Readable gtest output for the Qt types tests compare. Include before
// gtest so that its printers see these.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '[' << list.join(", ").toStdString() << ']'; }
inline void PrintTo(const QUrl& url, std::ostream* os) { *os << url.toString().toStdString(); }
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

// The items in sorted order, so that two runs print alike.
template <typename T>
void PrintTo(const QSet<T>& set, std::ostream* os) {
    QStringList items(set.begin(), set.end());
    std::sort(items.begin(), items.end());
    *os << '{' << items.join(", ").toStdString() << '}';
}
QT_END_NAMESPACE
