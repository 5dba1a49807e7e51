#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vantle {

// Text helpers with the character sets and units this program's rules use.
namespace text {

// Tab, the Unicode space separators (Zs) and the line breaks U+000A..U+000D,
// U+0085, U+2028, U+2029.
bool isWhitespaceOrNewline(char32_t c);
// Only the line breaks of the set above.
bool isNewline(char32_t c);
// Tab and the space separators (no line breaks).
bool isWhitespace(char32_t c);

// Removes white space and line breaks from both ends.
QString trimmed(const QString& s);
// Removes white space (not line breaks) from both ends.
QString trimmedWhitespace(const QString& s);
// Removes only blanks (U+0020) and tabs from both ends; other white space and
// line breaks stay.
QStringView trimmedSpacesAndTabs(QStringView s);
QString trimmedSpacesAndTabs(const QString& s);
// Splits at every white-space or line-break character, dropping empty pieces.
QStringList splitOnWhitespace(const QString& s);

// Number of user-perceived characters (grapheme clusters).
int graphemeCount(const QString& s);
// The first `count` grapheme clusters of `s`.
QString graphemePrefix(const QString& s, int count);

// Full Unicode case folding, for case-insensitive equality.
QString caseFolded(const QString& s);
// Lower-cases only the ASCII letters A to Z, as SQLite's LOWER does.
QString asciiLowered(const QString& s);
// Localized, case-insensitive comparison (<0, 0, >0) in the current locale.
int localizedCaseInsensitiveCompare(const QString& a, const QString& b);
// Canonical equality: the NFC forms are equal.
bool canonicallyEqual(const QString& a, const QString& b);

enum class InitialBom { drop, keep };
// The text of `bytes`, or none when they are not valid UTF-8 as a whole (a
// sequence cut off at the end counts as invalid). A byte order mark at the
// start is dropped, or kept as U+FEFF.
std::optional<QString> strictUtf8(QByteArrayView bytes, InitialBom bom = InitialBom::drop);

} // namespace text
} // namespace vantle
