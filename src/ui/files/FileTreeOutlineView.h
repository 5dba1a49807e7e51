#pragma once

#include "FileOutlineTreeModel.h"
#include "OutlineDrop.h"
#include "OutlineRowActions.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTreeView>

#include <functional>

namespace vantle {

class FilesScreenState;
class OutlineRowDelegate;
class ViewKeysRow;

// A row control the delegate draws, present as a widget so that assistive
// technology can name and press it; the pointer goes through it to the view.
class OutlineRowControl : public QAbstractButton {
    Q_OBJECT
public:
    explicit OutlineRowControl(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The sidebar outline: the screen's outline items in a tree view that keeps
// expansion and selection in step with the screen both ways, re-applying the
// screen's sets only when the outline's revision changes. A click on one
// file opens it; rows draw their own chevrons; typing selects by name;
// files drag out as file URLs (copies), drags inside move markdown files to
// another folder, and markdown files from elsewhere are imported.
class FileTreeOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit FileTreeOutlineView(FilesScreenState& state, QWidget* parent = nullptr);

    void setRowActions(OutlineRowActions actions) { m_actions = std::move(actions); }
    const OutlineRowActions& rowActions() const { return m_actions; }
    std::function<void(const QList<FileEntry>&, const QString&)> onMoveFiles;
    std::function<void(const QList<QUrl>&, const QString&)> onImportURLs;

    FileOutlineTreeModel* outlineModel() const { return m_model; }
    quint64 appliedRevision() const { return m_appliedRevision; }
    QModelIndex hoveredIndex() const { return m_hovered; }
    const FileOutlineItem* dropHighlight() const { return m_dropHighlight; }
    FilesScreenState& state() const { return m_state; }
    // The row whose rename field is open, if any.
    QModelIndex editingIndex() const { return m_editing; }
    // Whether the row draws the focus ring: the keys brought the focus to
    // the outline and are on this row. A selected row looks the same
    // focused or not, so it draws the ring too.
    bool showsKeysOn(const QModelIndex& index) const;
    // The row the keys are on, or come back to while they are elsewhere
    // (the view's current row exists only while it has them).
    QModelIndex keysIndex() const;

    // Applies the screen's outline when its revision is new.
    void sync();
    void toggle(const QModelIndex& index);
    // Opens the row's menu at `globalPos`; the menu closes itself.
    QMenu* showMenu(const QModelIndex& index, const QPoint& globalPos);

    // The named controls of the hovered row, or of the current row while
    // the pointer is elsewhere: "Expand" or "Collapse", "New file here",
    // "Actions". Hidden while the row is being renamed.
    OutlineRowControl* chevronControl() const { return m_chevronControl; }
    OutlineRowControl* newFileControl() const { return m_newFileControl; }
    OutlineRowControl* actionsControl() const { return m_actionsControl; }

signals:
    void menuShown(QMenu* menu);

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    // Drags leave as copies only; a move inside the sidebar is decided on drop.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    DropDecision decide(const QDropEvent* event) const;
    void setDropHighlight(const FileOutlineItem* item);
    // Whether every folder above the row is open.
    bool isShown(const QModelIndex& index) const;
    QSet<QString> viewSelectedFileIds() const;
    // Whether a row that no longer shows left for good (its file out of the
    // index), not just hidden by a search or a tag filter.
    bool leavesForGood(const FileOutlineItem& item) const;
    void applyExpansion(const QModelIndex& parent);
    // The folder and every folder below it open, through the screen's set.
    void expandAllBelow(const QModelIndex& index);
    // The rows above and below `index` that show, nearest first.
    QStringList neighbourIds(const QModelIndex& index) const;
    void applySelection(bool moveCurrent = true);
    void applyEditing();
    void selectionFromView();
    void setHovered(const QModelIndex& index);
    void placeRowControls();

    FilesScreenState& m_state;
    bool m_focusByKeys = false;
    FileOutlineTreeModel* m_model;
    OutlineRowDelegate* m_delegate;
    OutlineRowActions m_actions;
    quint64 m_appliedRevision = ~quint64(0);
    bool m_syncing = false;
    QPersistentModelIndex m_hovered;
    QPersistentModelIndex m_editing;
    const FileOutlineItem* m_dropHighlight = nullptr;
    OutlineRowControl* m_chevronControl;
    OutlineRowControl* m_newFileControl;
    OutlineRowControl* m_actionsControl;
    QPersistentModelIndex m_controlsIndex;
    ViewKeysRow* m_keysRow = nullptr; // made once the model is set
};

} // namespace vantle
