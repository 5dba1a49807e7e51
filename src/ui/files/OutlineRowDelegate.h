#pragma once

#include <QLineEdit>
#include <QRect>
#include <QStyledItemDelegate>

namespace vantle {

class FileTreeOutlineView;
class FileOutlineItem;

// Where the parts of a sidebar row lie inside its rectangle.
struct OutlineRowGeometry {
    static constexpr int kRowHeight = 28;
    static constexpr int kRowSpacing = 2;
    static constexpr int kPadding = 8;
    static constexpr int kSpacing = 8;

    QRect row;
    QRect chevron;
    QRect icon;
    QRect name;
    QRect actions;  // the "Actions" menu button, while hovered
    QRect plus;     // the "New file here" button, while hovered (folders only)
    QRect dots;     // the tag dots, while not hovered

    static OutlineRowGeometry of(const QRect& cell, const FileOutlineItem& item);
};

// The inline rename field: Return hands in the text, Escape gives up.
// Losing the focus does neither; the screen ends editing.
class RenameField : public QLineEdit {
    Q_OBJECT
public:
    explicit RenameField(QWidget* parent = nullptr);

signals:
    void submitted(const QString& text);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Draws a sidebar row: chevron, icon, name, then up to three tag dots or,
// under the pointer, the "New file here" and "Actions" buttons.
class OutlineRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OutlineRowDelegate(FileTreeOutlineView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // The rename field handles its own keys and focus.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    FileTreeOutlineView* m_view;
};

} // namespace vantle
