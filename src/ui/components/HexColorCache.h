#pragma once

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>

namespace vantle {

// Colours written as hexadecimal text ("#daff7d", tag colours) become colours
// through one process-wide cache: each distinct text is parsed once. Safe to
// call from any thread.
class HexColorCache {
public:
    static HexColorCache& shared();

    // The colour for `hex`, keyed by the text exactly as given; black when
    // the text holds no hexadecimal number.
    QColor color(const QString& hex);

    // The parse itself, uncached: non-alphanumeric characters are trimmed
    // from both ends, the rest is read as a hexadecimal number (optional
    // "0x", stopping at the first non-digit, 0 when nothing reads) and its
    // low 24 bits give red, green and blue. Opacity is always 1.
    static QColor parse(const QString& hex);

    // How many parses this cache has made, for tests of the hit path.
    int parseCount() const { return m_parses.load(); }

private:
    HexColorCache() = default;

    QMutex m_lock;
    QHash<QString, QColor> m_cache;
    std::atomic<int> m_parses{0};
};

} // namespace vantle
