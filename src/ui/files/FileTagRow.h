#pragma once

#include "model/FileEntry.h"
#include "model/Tag.h"

#include "ui/components/BoolBinding.h"
#include "ui/components/Popover.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace vantle {

class FileOperations;
class FilesScreenState;
class PropertyButton;
class TagChip;

// The open file's editable tag line: the tag symbol, one removable chip per
// tag and the "+ tag" property button that opens the tag picker. It shows the
// screen's cached tags of the file; changes go through the operations,
// which write the database first and then the frontmatter.
class FileTagRow : public QWidget {
    Q_OBJECT
public:
    FileTagRow(FilesScreenState& state, QWidget* parent = nullptr);

    void setOperations(FileOperations* operations) { m_operations = operations; }
    void setEntry(const std::optional<FileEntry>& entry);

    PropertyButton* addButton() const { return m_add; }
    const QList<TagChip*>& chips() const { return m_chips; }
    Popover* picker() const;
    void openPicker();

private:
    void rebuild();
    QWidget* makePicker();
    QList<Tag> cachedTags() const;

    FilesScreenState& m_state;
    FileOperations* m_operations = nullptr;
    std::optional<FileEntry> m_entry;
    QHBoxLayout* m_row = nullptr;
    // Whether the picker is open; the button and the picker set it.
    BoolBinding m_showPicker;
    PropertyButton* m_add = nullptr;
    QList<TagChip*> m_chips;
    QList<Tag> m_shown;
};

} // namespace vantle
