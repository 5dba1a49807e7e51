#pragma once

#include <QString>

#include <optional>

namespace vantle {

// What was typed into the capture sheet and not yet saved or cancelled, kept
// on disk ($XDG_DATA_HOME/vantle/capture-draft.json, mode 0600) so that a
// quit, a crash or a kill loses no more than the moments before the last
// write; the next capture offers it again.
struct CaptureDraft {
    QString title;
    QString text;

    // The draft kept, if any; an unreadable or empty one counts as none.
    static std::optional<CaptureDraft> load();
    // Replaces the kept draft at once. Throws SafeFileWriter::Failure.
    static void store(const CaptureDraft& draft);
    static void remove();
    static QString path();
};

} // namespace vantle
