#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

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

    QString written; // digestOf() the bytes written
    Holds holds = Holds::edits;
    // For edits: a digest of the note's text they were typed on, when known.
    std::optional<QString> base;

    // SHA-256, in hex.
    static QString digestOf(const QByteArray& bytes);
    static KeptCopy of(const QByteArray& bytes, Holds holds, std::optional<QString> base = std::nullopt) {
        return {digestOf(bytes), holds, std::move(base)};
    }
    bool isAsWritten(const QByteArray& bytes) const { return digestOf(bytes) == written; }

    bool operator==(const KeptCopy&) const = default;
};

// The record in the Defaults, by the copy's path. Entries of copies no
// longer on disk are dropped as others are written.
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
