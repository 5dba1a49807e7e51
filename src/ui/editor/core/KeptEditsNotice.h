#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

class Defaults;

// Where unsaved edits were written at quit (or when the window closed and
// the program went on without it), told once at the next start, or when
// the window shows again.
class KeptEditsNotice {
public:
    KeptEditsNotice() = delete;

    static constexpr const char* key = "editor.keptUnsavedEdits";

    // Adds the paths to those the next start tells of (each once).
    static void remember(Defaults& defaults, const QStringList& paths);
    // The same for a kept file that is no note's unsaved edits (a card's
    // text replaced by the person's): the next start says `line` of it and
    // opens it as itself.
    static void rememberSaying(Defaults& defaults, const QString& path, const QString& line);
    // What the next start says of `path` when it was given its own words.
    static std::optional<QString> lineOf(Defaults& defaults, const QString& path);
    static constexpr const char* linesKey = "editor.keptCopyLines";
    // The path is told of no more.
    static void forget(Defaults& defaults, const QString& path);
    // The toast text for the paths remembered that still exist, and
    // forgets them all; nothing when there are none.
    static std::optional<QString> take(Defaults& defaults);
    // The paths remembered, and forgets them.
    static QStringList takePaths(Defaults& defaults);
    // The toast for words of the last session kept at `paths`.
    static QString lastSessionText(const QStringList& paths);

    // At start: the paths remembered join those announced already, each
    // announced until the person acts on it; those still on disk.
    static QStringList startAnnouncing(Defaults& defaults);
    // The paths announced that are still on disk (the others are dropped).
    static QStringList announced(Defaults& defaults);
    // The person acted on the path's announcement: it is made no more.
    static void stopAnnouncing(Defaults& defaults, const QString& path);

    static constexpr const char* announcedKey = "editor.announcedUnsavedEdits";
};

} // namespace vantle
