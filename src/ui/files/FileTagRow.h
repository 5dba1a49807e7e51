#pragma once

#include "model/FileEntry.h"
#include "model/Tag.h"

#include "ui/components/Popover.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace vantle {

class FileOperations;
class FilesScreenState;
class InteractiveButton;
class TagChip;

// The open file's editable tag line: the tag symbol, one removable chip per
// tag and the "+ tag" control that opens the tag picker. It shows the
// screen's cached tags of the file; changes go through the operations,
// which write the database first and then the frontmatter.
class FileTagRow : public QWidget {
    Q_OBJECT
public:
    FileTagRow(FilesScreenState& state, QWidget* parent = nullptr);

    void setOperations(FileOperations* operations) { m_operations = operations; }
    void setEntry(const std::optional<FileEntry>& entry);

    InteractiveButton* addButton() const { return m_add; }
    const QList<TagChip*>& chips() const { return m_chips; }
    Popover* picker() const { return m_popover; }
    void openPicker();

private:
    void rebuild();
    QList<Tag> cachedTags() const;

    FilesScreenState& m_state;
    FileOperations* m_operations = nullptr;
    std::optional<FileEntry> m_entry;
    QHBoxLayout* m_row = nullptr;
    InteractiveButton* m_add = nullptr;
    QList<TagChip*> m_chips;
    QList<Tag> m_shown;
    QPointer<Popover> m_popover;
};

} // namespace vantle
