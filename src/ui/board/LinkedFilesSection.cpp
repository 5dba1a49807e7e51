/*
 * Shows the files linked to one card, or a box that invites the user to link one. The constructor
 * builds both states and refresh() chooses between them, filling in the texts and rows from the
 * store. Nothing here listens to the store, so the owner calls refresh() after building the
 * section and again when the links or the vault's files change. Picking a file is left to the
 * owner too, through attachRequested().
 */
#include "LinkedFilesSection.h"

#include "InspectorSection.h"
#include "LinkedFileRow.h"

#include "store/BoardStore.h"
#include "ui/components/Fonts.h"
#include "ui/components/KeyedRows.h"
#include "ui/components/LabelColor.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantle {

LinkedFilesSection::LinkedFilesSection(BoardStore& store, QString cardId, QWidget* parent)
    : QWidget(parent), m_store(store), m_cardId(std::move(cardId)) {
    auto* files = new QVBoxLayout(this);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(8);
    m_empty = new RoundedBox(1, this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(12, 12, 12, 12);
    empty->setSpacing(8);
    auto* emptyText =
        new QLabel(QStringLiteral("No files linked yet. Keep reference docs in Files so Claude can read "
                                  "them when working on this card."),
                   m_empty);
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setWordWrap(true);
    emptyText->setFont(Fonts::system(13));
    colorLabel(emptyText, Theme::textSecondary());
    // Has no text yet: refresh() sets label and symbol by whether the vault has files.
    m_emptyButton = new StyledButton(ButtonStyle::primary(ThemedButtonSize::compact), QString(), m_empty);
    m_emptyButton->setFont(Fonts::system(13, QFont::DemiBold));
    connect(m_emptyButton, &QAbstractButton::clicked, this, [this] {
        // Asks the store at the time of the click, not the label set by the last refresh. With no
        // files at all there is nothing to attach, so it leads to the Files section.
        if (m_store.hasAnyFiles())
            emit attachRequested();
        else
            m_store.setPendingSection(AppSection::files);
    });
    empty->addWidget(emptyText);
    empty->addWidget(m_emptyButton, 0, Qt::AlignLeft);
    files->addWidget(m_empty);
    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(4);
    m_heading = inspectorHeading(QString(), Theme::textTertiary(), m_header);
    m_attach = new StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("Attach"), m_header);
    m_attach->setSymbol(QStringLiteral("paperclip"));
    m_attach->setFont(Fonts::system(13, QFont::Medium));
    m_attach->setLabelColor(Theme::textSecondary());
    connect(m_attach, &QAbstractButton::clicked, this, &LinkedFilesSection::attachRequested);
    header->addWidget(m_heading);
    header->addStretch();
    header->addWidget(m_attach);
    files->addWidget(m_header);
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    files->addLayout(m_list);
}

void LinkedFilesSection::refresh() {
    // A card without links gives an empty list, which shows the empty state and hides the header.
    const QList<FileEntry> files = m_store.linkedFilesByCard().value(m_cardId);
    m_empty->setVisible(files.isEmpty());
    m_header->setVisible(!files.isEmpty());
    const bool anyFiles = m_store.hasAnyFiles();
    m_emptyButton->setText(anyFiles ? QStringLiteral("Attach a file") : QStringLiteral("Open Files"));
    m_emptyButton->setSymbol(anyFiles ? QStringLiteral("paperclip") : QStringLiteral("folder"));
    // inspectorHeading() made capitals of its first text only, so they are made again here: three
    // files read "LINKED FILES · 3".
    m_heading->setText(QStringLiteral("Linked files · %1").arg(files.size()).toUpper());

    // Rows are matched by file id, so a file with a new title or path is still the same row and
    // goes through setFile(). The empty callback given to a new row means that opening a file only
    // leaves the request in the store.
    syncKeyedRows(
        m_list, m_rows, files, [](const FileEntry& file) { return file.id; },
        [&](const FileEntry& file) { return new LinkedFileRow(m_store, file, m_cardId, {}, this); },
        [](LinkedFileRow* row, const FileEntry& file) { row->setFile(file); });
}

} // namespace vantle
