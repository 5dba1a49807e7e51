#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable gtest output for Qt text (lists of it print element by element).
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
QT_END_NAMESPACE
