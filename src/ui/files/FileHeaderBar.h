#pragma once

#include "model/FileEntry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QShortcut;

namespace vantle {

class AnimatedValue;
class FileOperations;
class FileTagRow;
class FilesScreenState;
class InteractiveButton;
class StyledButton;

// The block above the open file's editor: the title with the unsaved-edits
// dot, the relative path, "Loading…" or "Saving…", the linked-cards menu,
// the Share button and the tag row. It keeps no state of its own beyond
// whether the share popover is open.
class FileHeaderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxBlockWidth = 720;

    // Makes the share popover's content for a file; none leaves the Share
    // button without a popover.
    using SharePopoverFactory = std::function<QWidget*(const FileEntry& entry, QWidget* parent)>;

    FileHeaderBar(FilesScreenState& state, QWidget* parent = nullptr);

    void setOperations(FileOperations* operations);
    void setSharePopoverFactory(SharePopoverFactory factory) { m_shareFactory = std::move(factory); }
    // The share popover's content for any file (a search result's own
    // popover), after the editor's typed text is written.
    QWidget* makeShareContent(const FileEntry& entry);
    void setEntry(const std::optional<FileEntry>& entry);
    void setEditorDirty(bool dirty);
    // The edits wait for the user (a conflict, a failing write): no
    // "Saving…", though the dot stays.
    void setSaveHeld(bool held);
    bool isEditorDirty() const { return m_dirty; }

    // Opens the share popover of the open file (button, Ctrl+Shift+S, the
    // sidebar's share action).
    void showSharePopover();
    bool isSharePopoverShown() const { return m_sharePopover; }

    QLabel* title() const { return m_title; }
    QLabel* path() const { return m_path; }
    QWidget* dirtyDot() const { return m_dot; }
    QLabel* status() const { return m_status; }
    // The dot and the status line fade in and out with the sidebar animation.
    AnimatedValue& dirtyDotOpacity() const { return *m_dotFade; }
    AnimatedValue& statusOpacity() const { return *m_statusFade; }
    InteractiveButton* linkedCardsButton() const { return m_linked; }
    QLabel* linkedCardsLabel() const { return m_linkedLabel; }
    StyledButton* shareButton() const { return m_share; }
    QShortcut* shareShortcut() const { return m_shareShortcut; }
    FileTagRow* tagRow() const { return m_tagRow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void updateStatus();
    void updateLinkedCards();
    void updateShareTooltip();
    void fillLinkedCardsMenu();

    FilesScreenState& m_state;
    FileOperations* m_operations = nullptr;
    SharePopoverFactory m_shareFactory;
    std::optional<FileEntry> m_entry;
    bool m_dirty = false;
    bool m_saveHeld = false;
    QWidget* m_block = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_status = nullptr;
    AnimatedValue* m_dotFade = nullptr;
    AnimatedValue* m_statusFade = nullptr;
    InteractiveButton* m_linked = nullptr;
    QLabel* m_linkedLabel = nullptr;
    StyledButton* m_share = nullptr;
    QShortcut* m_shareShortcut = nullptr;
    FileTagRow* m_tagRow = nullptr;
    QPointer<QWidget> m_sharePopover;
};

} // namespace vantle
