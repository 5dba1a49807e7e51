/*
 * Writes texts that were replaced in a card into a note, and names the fields concerned. keep()
 * formats through noteOf() and lets errors pass to its caller, without showing anything itself.
 */
#include "ReplacedCardText.h"

#include "vault/FolderManager.h"
#include "vault/UnsavedCopy.h"

#include <QStringList>

namespace vantle::replacedcardtext {

QString noteOf(const QString& title, const QList<Replaced>& replaced) {
    QString note = QStringLiteral("# ") + title + u'\n';
    for (const Replaced& each : replaced) {
        note += QStringLiteral("\nThe %1 written elsewhere, which yours replaced when you left the card:\n\n")
                    .arg(each.field);
        note += each.text;
        // Ends the text's last line, so that the line break opening the next block makes a blank
        // line.
        if (!note.endsWith(u'\n'))
            note += u'\n';
    }
    return note;
}

QString keep(const FolderManager& folders, const QString& title, const QList<Replaced>& replaced) {
    const QString name = unsavedcopy::fileName(title, QStringLiteral("Untitled task"));
    return unsavedcopy::keepInNotes(folders.firstFolderOrDefault(), name, noteOf(title, replaced).toUtf8());
}

// Repeated fields are named once, in order of first appearance: title, description, title gives
// "title and description".
QString fieldsOf(const QList<Replaced>& replaced) {
    QStringList fields;
    for (const Replaced& each : replaced) {
        if (!fields.contains(each.field))
            fields << each.field;
    }
    return fields.join(QStringLiteral(" and "));
}

} // namespace vantle::replacedcardtext
