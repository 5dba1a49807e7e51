/*
 * Shows a file's tags as removable chips beside a button that opens the tag picker. setEntry and
 * the state's fileDataChanged signal both lead to rebuild, which reads the cached tags and
 * replaces the chips when the list differs. Removing a chip or toggling a tag in the picker goes
 * to the operations object and leaves the chips alone until rebuild next runs. Without both an
 * entry and an operations object, those changes do nothing.
 */
#include "FileTagRow.h"

#include "FileOperations.h"
#include "FilesScreenState.h"
#include "ui/board/TagPickerPopover.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/ScreenTabOrder.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace vantle {

FileTagRow::FileTagRow(FilesScreenState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    auto* symbol = new QLabel(this);
    ThemeBinding::symbol(symbol, QStringLiteral("tag"), 12, QFont::Normal, Theme::textSecondary());
    m_row->addWidget(symbol);

    auto* label = new QWidget;
    auto* inside = new QHBoxLayout(label);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(PropertyButton::kSpacing);
    auto* plus = new QLabel(label);
    ThemeBinding::symbol(plus, QStringLiteral("plus"), 12, QFont::DemiBold, Theme::textSecondary());
    auto* word = new QLabel(QStringLiteral("tag"), label);
    word->setFont(Theme::label13Medium());
    colorLabel(word, Theme::textSecondary());
    inside->addWidget(plus);
    inside->addWidget(word);
    // The callback reads the entry and tags of the moment it is called, not those of construction.
    m_add = new PropertyButton(label, [this] { return makePicker(); }, this);
    m_add->setPresentationBinding(&m_showPicker);
    m_add->setAccessibilityText(QStringLiteral("Add tag"));
    m_row->addWidget(m_add);
    m_row->addStretch(1);

    connect(&state, &FilesScreenState::fileDataChanged, this, [this] { rebuild(); });
}

void FileTagRow::setEntry(const std::optional<FileEntry>& entry) {
    // Compared by id, so a fresh entry for the same file leaves an open picker alone. Another file
    // closes it, because its chosen tags and search key were set for the earlier one.
    const bool other = !entry || !m_entry || entry->id != m_entry->id;
    m_entry = entry;
    if (other)
        m_showPicker.setValue(false);
    rebuild();
}

QList<Tag> FileTagRow::cachedTags() const {
    return m_entry ? m_state.cachedTagsByFileId().value(m_entry->id) : QList<Tag>();
}

void FileTagRow::rebuild() {
    const QList<Tag> tags = cachedTags();
    // An unchanged list keeps its chip widgets, and with them any focus they hold.
    if (tags == m_shown && m_chips.size() == tags.size())
        return;
    m_shown = tags;
    for (TagChip* chip : std::as_const(m_chips)) {
        m_row->removeWidget(chip);
        chip->hide();
        // The chip lives on until the event loop runs, so a rebuild reached from its own remove
        // callback does not destroy it in mid-call.
        chip->deleteLater();
    }
    m_chips.clear();
    int at = 1; // after the symbol
    for (const Tag& tag : tags) {
        auto* chip = new TagChip(
            tag, TagChip::Size::compact,
            [this, tag] {
                if (m_operations && m_entry)
                    m_operations->removeFileTag(*m_entry, tag);
            },
            16, this);
        // Three chips take places 1 to 3, which keeps the add button and the stretch behind them.
        m_row->insertWidget(at++, chip);
        m_chips.append(chip);
    }
    // New chips join the window's Tab chain at its end, after the editor:
    // once shown they take their place in the header's screen order.
    QTimer::singleShot(0, this, [this] {
        if (QWidget* header = parentWidget(); header && isVisible())
            ScreenTabOrder::apply(header);
    });
    // An open picker stays open and is told the new set, so a tag removed by its chip is no longer
    // marked there.
    if (Popover* open = picker()) {
        QSet<QString> chosen;
        for (const Tag& tag : tags)
            chosen.insert(tag.id);
        if (auto* tagPicker = qobject_cast<TagPickerPopover*>(open->content()))
            tagPicker->setSelectedTagIds(chosen);
    }
}

Popover* FileTagRow::picker() const { return m_add->popover(); }

void FileTagRow::openPicker() {
    if (m_entry)
        m_showPicker.setValue(true);
}

// The callbacks hold a guarded pointer, as the picker could call them after this row is gone.
QWidget* FileTagRow::makePicker() {
    QSet<QString> chosen;
    for (const Tag& tag : cachedTags())
        chosen.insert(tag.id);
    TagPickerModel::Host host;
    const QPointer<FileTagRow> self(this);
    // Whether the tag is added or removed follows from the tags cached at the click, not from the
    // set the picker was opened with.
    host.onToggleTag = [self](const Tag& tag) {
        if (self && self->m_operations && self->m_entry)
            self->m_operations->toggleFileTag(*self->m_entry, self->cachedTags(), tag);
    };
    // Answers true when there is nothing to ask; otherwise the file is read as a test, and a
    // failed read refuses the tag with a toast.
    host.acceptsNewTag = [self] {
        return !self || !self->m_operations || !self->m_entry || self->m_operations->acceptsTags(*self->m_entry);
    };
    // A tag renamed, recoloured or deleted in the picker shows in the chips.
    host.onChange = [self] {
        if (self)
            self->m_state.refreshFileData();
    };
    host.onDismiss = [self] {
        if (self)
            self->m_showPicker.setValue(false);
    };
    // Each file's search is its own: another file's picker starts empty.
    host.queryDraftKey = QStringLiteral("tagSearch:file:") + (m_entry ? m_entry->id : QString());
    return new TagPickerPopover(m_state.store(), chosen, host);
}

} // namespace vantle
