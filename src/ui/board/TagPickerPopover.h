#pragma once

#include "TagPickerModel.h"

#include "ui/components/ElidedLabel.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vantle {

class BoardIconButton;
class StyledButton;
class TagColorSwatch;
class TagPickerRowView;

// The popover content in which the user picks the tags of one subject (a
// card, a file) and keeps the board's tags in order: a search field that
// also names a new tag, every tag with its check mark, rename, recolour and
// delete on each row, and the notice about colour-only tags. 260 wide.
//
// By keys: Tab and Shift+Tab go round the search field, the list's row (the
// one the arrows chose, else the first) and that row's Rename, Change color
// and Delete buttons, a row's rename field and Cancel or its swatches, the
// create button and its swatches, and the notice's Dismiss, in screen order.
// On a row the arrows move to the next row (Up from the first goes back to
// the search field), Return and Space choose its tag, and typing goes on in
// the search field. After an action taken by keys the keys rest on what
// comes next: the rename field, the first swatch, the row again, the row
// that took a deleted one's place.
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
    ~TagPickerPopover() override;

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

    // The Tab stops in screen order, as the model stands now.
    QList<QWidget*> tabStops() const;
    // The row that is the list's Tab stop: the one the arrows chose, else
    // the first one in normal mode; nullptr when no row is listed.
    TagPickerRowView* listRow() const;

    // An action taken by keys: the keys rest, once it is done, on what
    // `target` gives then (the search field for nullptr or a hidden
    // control), passing through nothing on the way.
    void actByKeys(const std::function<void()>& action, const std::function<QWidget*()>& target);
    // The keys to the row `delta` rows from `row` (Up past the first goes to
    // the search field; the last stays).
    void moveKeysFromRow(TagPickerRowView* row, int delta);
    // A key typed on a row goes on in the search field.
    void typeIntoSearch(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    void refresh();
    void scrollToFocused(std::optional<int> index);
    void focusChanged(QWidget* now);
    void placeKeys();
    // The row a widget of the list belongs to, nullptr for none.
    TagPickerRowView* rowOf(QWidget* widget) const;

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
    QList<TagColorSwatch*> m_createSwatchButtons;
    // While a change shows and hides parts, or an action by keys runs: the
    // keys wait on a part being hidden, and are placed once it is done.
    bool m_refreshing = false;
    bool m_holdingKeys = false;
    QMetaObject::Connection m_focusWatch;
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
    // Where the check mark is drawn, in the row's coordinates.
    QRectF checkMarkRect() const;
    ElidedLabel* nameLabel() const { return m_name; }
    BoardIconButton* trashButton() const { return m_trash; }
    // Shown while the keys are on the row or one of its buttons.
    BoardIconButton* renameButton() const { return m_renameButton; }
    TagColorSwatch* recolorButton() const { return m_recolorButton; }
    QLineEdit* renameField() const { return m_renameField; }
    StyledButton* cancelButton() const { return m_cancel; }
    QWidget* swatchRow() const { return m_swatches; }
    QList<TagColorSwatch*> swatches() const { return m_swatchButtons; }
    // The context menu's actions, in order (a separator among them).
    QList<QAction*> menuActions() const;

    // Whether the keys are on the row or its buttons: they show then.
    void setKeysHere(bool here);
    bool keysHere() const { return m_keysHere; }
    // The row's Tab stops in its mode: the row and its three buttons, the
    // rename field and Cancel, or the swatches.
    QList<QWidget*> tabStops() const;
    // Whether `widget` is one of the row's controls shown in its mode.
    bool showsInMode(const QWidget* widget) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Whether the keys are in the given part of the row.
    bool keysIn(const QWidget* part) const;
    void beginRenameByKeys();
    void beginRecolorByKeys();
    void deleteByKeys();

    TagPickerPopover& m_picker;
    Tag m_tag;
    Mode m_mode = Mode::normal;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_keysHere = false;
    // The context menu was opened by keys (the Menu key, Shift+F10), and
    // whether the keys were on this row then.
    bool m_menuByKeys = false;
    bool m_menuFromRow = false;
    QWidget* m_normal = nullptr;
    ElidedLabel* m_name = nullptr;
    BoardIconButton* m_renameButton = nullptr;
    TagColorSwatch* m_recolorButton = nullptr;
    BoardIconButton* m_trash = nullptr;
    QWidget* m_rename = nullptr;
    QLineEdit* m_renameField = nullptr;
    StyledButton* m_cancel = nullptr;
    QWidget* m_swatches = nullptr;
    QList<TagColorSwatch*> m_swatchButtons;
    QList<QAction*> m_actions;
};

// A palette colour to click: an 18-point disc with a faint ring (or a
// smaller one). A Tab stop; with the keys on it the disc shrinks inside the
// focus ring.
class TagColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 18;
    explicit TagColorSwatch(const QString& color, QWidget* parent = nullptr, int side = kSide);
    const QString& colorText() const { return m_color; }
    void setColorText(const QString& color);
    QSize sizeHint() const override { return QSize(m_side, m_side); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_color;
    int m_side;
};

} // namespace vantle
