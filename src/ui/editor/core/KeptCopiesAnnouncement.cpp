/*
 * Keeps an in-memory line for each path that KeptEditsNotice announces, built once in the
 * constructor; later calls only take lines away, and linesChanged is emitted only when one went.
 */
#include "KeptCopiesAnnouncement.h"

#include "KeptEditsNotice.h"

#include "vault/UnsavedCopy.h"

namespace vantle {

KeptCopiesAnnouncement::KeptCopiesAnnouncement(Defaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    for (const QString& copy : KeptEditsNotice::announced(m_defaults)) {
        const std::optional<QString> own = KeptEditsNotice::lineOf(m_defaults, copy);
        // A path with words of its own in the store shows those and is marked standsAlone; the
        // others get the standard sentence.
        m_lines.append({copy, own.value_or(lineText(copy)), own.has_value()});
    }
}

QString KeptCopiesAnnouncement::lineText(const QString& copy) {
    return QStringLiteral("Unsaved edits of \"") + unsavedcopy::noteNameOf(copy) +
           QStringLiteral("\" from the last session were kept in ") + copy;
}

void KeptCopiesAnnouncement::dismiss(const QString& copy) {
    // The store changes before the signal, so a slot that reads it no longer finds the path.
    KeptEditsNotice::stopAnnouncing(m_defaults, copy);
    if (m_lines.removeIf([&copy](const Line& line) { return line.copy == copy; }) > 0)
        emit linesChanged();
}

void KeptCopiesAnnouncement::refresh() {
    const QStringList standing = KeptEditsNotice::announced(m_defaults);
    if (m_lines.removeIf([&standing](const Line& line) { return !standing.contains(line.copy); }) > 0)
        emit linesChanged();
}

} // namespace vantle
