#pragma once

#include "TagPickerModel.h"

#include <QHash>
#include <QPointer>
#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vantle {

class BoardIconButton;
class StyledButton;
class TagPickerRowView;

// The popover content in which the user picks the tags of one subject (a
// card, a file) and keeps the board's tags in order: a search field that
// also names a new tag, every tag with its check mark, rename, recolour and
// delete on each row, and the notice about colour-only tags. 260 wide.
class TagPickerPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kListMinimumHeight = 160;
    static constexpr int kListMaximumHeight = 300;

    // Reads the tags and focuses the search field at once.
    TagPickerPopover(BoardStore& store, const QSet<QString>& selectedTagIds, TagPickerModel::Host host,
                     QWidget* parent = nullptr);
    // The same with the user defaults of the notice given (tests).
    TagPickerPopover(BoardStore& store, Defaults& defaults, const QSet<QString>& selectedTagIds,
                     TagPickerModel::Host host, QWidget* parent = nullptr);

    TagPickerModel& model() { return *m_model; }
    void setSelectedTagIds(const QSet<QString>& ids) { m_model->setSelectedTagIds(ids); }

    QLineEdit* searchField() const { return m_search; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The row widget of a tag, while the tag is listed.
    TagPickerRowView* rowFor(const QString& tagId) const;
    StyledButton* createButton() const { return m_createButton; }
    QWidget* createSwatches() const { return m_createSwatches; }
    QLabel* emptyLabel() const { return m_empty; }
    QWidget* hexNotice() const { return m_notice; }
    QLabel* hexNoticeLabel() const { return m_noticeText; }
    BoardIconButton* hexNoticeDismiss() const { return m_noticeDismiss; }
    const std::optional<QString>& hoveredTagId() const { return m_hoveredTagId; }
    void setHoveredTagId(const std::optional<QString>& id);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    void scrollToFocused(std::optional<int> index);

    TagPickerModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_searchRow = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_empty = nullptr;
    QHash<QString, TagPickerRowView*> m_rows;
    QWidget* m_createSection = nullptr;
    StyledButton* m_createButton = nullptr;
    QWidget* m_createSwatches = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    BoardIconButton* m_noticeDismiss = nullptr;
    std::optional<QString> m_hoveredTagId;
};

// One tag of the picker in its mode: normal (dot, name, trash on hover,
// check mark, context menu), rename (field and Cancel) or recolour (the ten
// palette swatches).
class TagPickerRowView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { normal, rename, recolor };

    TagPickerRowView(TagPickerPopover& picker, const Tag& tag, QWidget* parent = nullptr);

    void show(const Tag& tag, Mode mode, bool highlighted, bool selected);
    const Tag& tag() const { return m_tag; }
    Mode mode() const { return m_mode; }
    bool isHighlighted() const { return m_highlighted; }
    bool isChecked() const { return m_selected; }
    QLabel* nameLabel() const { return m_name; }
    BoardIconButton* trashButton() const { return m_trash; }
    QLineEdit* renameField() const { return m_renameField; }
    StyledButton* cancelButton() const { return m_cancel; }
    QWidget* swatchRow() const { return m_swatches; }
    // The context menu's actions, in order (a separator among them).
    QList<QAction*> menuActions() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TagPickerPopover& m_picker;
    Tag m_tag;
    Mode m_mode = Mode::normal;
    bool m_highlighted = false;
    bool m_selected = false;
    QWidget* m_normal = nullptr;
    QLabel* m_name = nullptr;
    BoardIconButton* m_trash = nullptr;
    QWidget* m_rename = nullptr;
    QLineEdit* m_renameField = nullptr;
    StyledButton* m_cancel = nullptr;
    QWidget* m_swatches = nullptr;
    QList<QAction*> m_actions;
};

// A palette colour to click: an 18-point disc with a faint ring.
class TagColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 18;
    explicit TagColorSwatch(const QString& color, QWidget* parent = nullptr);
    const QString& colorText() const { return m_color; }
    QSize sizeHint() const override { return QSize(kSide, kSide); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_color;
};

} // namespace vantle
