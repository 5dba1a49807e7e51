/*
 * Turns the announcement's lines into rows of text and buttons, and makes all the rows anew when
 * the lines or the colour scheme change. The bar holds no list of its own: the buttons call
 * dismiss on the announcement, and the rows follow once it emits linesChanged. Open also leaves a
 * file id with the store and switches the shell to the files section. The announcement, store and
 * shell are held by reference, so they must outlive the bar.
 */
#include "KeptCopiesBar.h"

#include "AppShellState.h"

#include "model/DatabaseManager.h"
#include "store/BoardStore.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/editor/core/KeptCopiesAnnouncement.h"
#include "vault/FolderManager.h"
#include "vault/UnsavedCopy.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantle {

KeptCopiesBar::KeptCopiesBar(KeptCopiesAnnouncement& announcement, BoardStore& store, AppShellState& shell,
                             QWidget* parent)
    : QWidget(parent), m_announcement(announcement), m_store(store), m_shell(shell), m_rows(new QVBoxLayout(this)) {
    setAccessibleName(QStringLiteral("Unsaved edits kept"));
    m_rows->setContentsMargins(16, 4, 16, 4);
    m_rows->setSpacing(2);
    connect(&m_announcement, &KeptCopiesAnnouncement::linesChanged, this, &KeptCopiesBar::rebuild);
    // A copy whose words went back into its note is gone: its line goes.
    connect(&m_store, &BoardStore::fileDataVersionChanged, &m_announcement, &KeptCopiesAnnouncement::refresh);
    // The rows carry colours already resolved for one scheme, so they have to be made again for
    // another.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &KeptCopiesBar::rebuild);
    rebuild();
}

// Places are tried in order, each against all registered folders, so a note found in any folder
// wins over the copy itself. A lookup that throws counts as no match and the search goes on. With
// no match at all, the row gets no Open button.
std::optional<QString> KeptCopiesBar::fileIdFor(const QString& copy, bool standsAlone) const {
    QStringList places = standsAlone ? QStringList() : unsavedcopy::notePlacesOf(copy);
    places << copy;
    for (const QString& place : std::as_const(places)) {
        for (const RegisteredFolder& folder : m_store.folderManager().folders()) {
            // The added slash keeps a folder /a/notes from claiming /a/notes-old/x.md.
            if (!place.startsWith(folder.path + u'/'))
                continue;
            try {
                // The index is asked by folder and relative path: /a/notes/sub/x.md in folder
                // /a/notes is looked up as sub/x.md.
                if (const std::optional<FileEntry> entry =
                        m_store.db().fetchFile(folder.path, QDir(folder.path).relativeFilePath(place)))
                    return entry->id;
            } catch (const std::exception&) {
            }
        }
    }
    return std::nullopt;
}

void KeptCopiesBar::rebuild() {
    // Few lines, made again only when one comes or goes.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(!m_announcement.lines().isEmpty());
    // A plain child widget does not paint its palette's Window colour unless this is set.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Theme::surface().resolved());
    setPalette(p);
    for (const KeptCopiesAnnouncement::Line& line : m_announcement.lines()) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(line.text, row);
        // Left to guess, a label would render text that looks like HTML as markup; a line must
        // appear exactly as written.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(Fonts::system(12, QFont::Medium));
        QPalette tp = text->palette();
        tp.setColor(QPalette::WindowText, Theme::warningText().resolved());
        text->setPalette(tp);
        layout->addWidget(text, 1);
        // Held by value, since the click handlers run after this loop and its line reference are
        // gone.
        const QString copy = line.copy;
        if (const std::optional<QString> id = fileIdFor(copy, line.standsAlone)) {
            auto* open =
                new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Open"), row);
            // Several rows can each have an Open button, so the line's text tells them apart for a
            // screen reader.
            open->setAccessibleDescription(line.text);
            connect(open, &QAbstractButton::clicked, this, [this, copy, id = *id] {
                m_store.setPendingFileToOpen(id);
                m_shell.pick(AppSection::files);
                m_announcement.dismiss(copy);
            });
            layout->addWidget(open);
        }
        auto* dismiss =
            new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Dismiss"), row);
        dismiss->setAccessibleDescription(line.text);
        connect(dismiss, &QAbstractButton::clicked, this, [this, copy] { m_announcement.dismiss(copy); });
        layout->addWidget(dismiss);
        m_rows->addWidget(row);
    }
}

} // namespace vantle
