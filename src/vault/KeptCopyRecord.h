#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

class Defaults;

// A copy the program wrote beside a note, as it wrote it: a file of a
// copy's name is the program's own only while it is on record and holds
// just the bytes recorded. Any other is someone else's file: never offered,
// restored or removed as a copy.
struct KeptCopy {
    // What the copy holds: the person's unsaved edits, or the note's own
    // text set aside by Restore Edits (which may be another program's).
    enum class Holds : quint8 { edits, noteText };

    // digestOf() the bytes written, the newest last. The record of a write
    // is saved before the write, so the one before it counts too: a kill
    // may leave the copy as it was.
    QStringList written;
    Holds holds = Holds::edits;
    // For edits: a digest of the note's text they were typed on, when known.
    std::optional<QString> base;

    // SHA-256, in hex.
    static QString digestOf(const QByteArray& bytes);
    static KeptCopy of(const QByteArray& bytes, Holds holds, std::optional<QString> base = std::nullopt) {
        return {{digestOf(bytes)}, holds, std::move(base)};
    }
    // The same copy written again with `next`.
    KeptCopy rewritten(const KeptCopy& next) const {
        KeptCopy copy = next;
        if (!written.isEmpty())
            copy.written.prepend(written.constLast());
        return copy;
    }
    bool isAsWritten(const QByteArray& bytes) const { return written.contains(digestOf(bytes)); }

    bool operator==(const KeptCopy&) const = default;
};

// The record in the Defaults, by the copy's path, saved in the background.
// Entries of copies no longer on disk are dropped as others are written.
class KeptCopyRecord {
public:
    KeptCopyRecord() = delete;

    static constexpr const char* key = "editor.keptCopies";

    static QHash<QString, KeptCopy> read(const Defaults& defaults);
    static std::optional<KeptCopy> entry(const Defaults& defaults, const QString& path);
    // Records the copy at `path`, or with nothing, forgets it.
    static void set(Defaults& defaults, const QString& path, const std::optional<KeptCopy>& copy);
};

} // namespace vantle
