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
    // The path is told of no more.
    static void forget(Defaults& defaults, const QString& path);
    // The toast text for the paths remembered that still exist, and
    // forgets them all; nothing when there are none.
    static std::optional<QString> take(Defaults& defaults);
    // The paths remembered, and forgets them.
    static QStringList takePaths(Defaults& defaults);
};

} // namespace vantle
