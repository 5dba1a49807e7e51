#pragma once

#include "CardListView.h"
#include "ColumnModel.h"
#include "ColumnSurface.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;

namespace vantle {

class BoardStore;
class ColumnHeaderDot;
class InteractiveButton;
class ParticleSpray;
class StyledButton;

// One column of the board: its header (dot, title and rename, count, add
// button, menu), the virtualised list of its tiles with the composer or the
// empty-state line at its end, and the foot button. It is the drop target of
// dragged cards and draws their highlight and insertion marker.
class ColumnView : public QWidget {
    Q_OBJECT
public:
    ColumnView(BoardStore& store, const Column& column, double columnHeight, QWidget* parent = nullptr);

    const Column& column() const { return m_model.column(); }
    // A newer copy of the column from the store (a rename).
    void setColumn(const Column& column);
    void setColumnHeight(double columnHeight);

    ColumnModel& model() { return m_model; }
    CardListView* list() const { return m_list; }
    InteractiveButton* titleButton() const { return m_titleButton; }
    QLineEdit* titleField() const { return m_titleField; }
    QLabel* countLabel() const { return m_count; }
    InteractiveButton* addButton() const { return m_addButton; }
    QLineEdit* composerField() const { return m_composerField; }
    StyledButton* composerAddButton() const { return m_composerAdd; }
    InteractiveButton* composerCancelButton() const { return m_composerCancel; }
    QWidget* composer() const { return m_composer; }
    QLabel* emptyStateLabel() const { return m_empty; }
    StyledButton* footButton() const { return m_foot; }
    // The header's context menu as it stands now (empty for the Inbox and Done).
    QMenu* buildHeaderMenu(QWidget* parent);
    // 0 to 1: how far the drop highlight has come in.
    qreal highlightProgress() const { return m_highlight; }
    ParticleSpray* spray() const { return m_spray; }

    // A card of this program dragged over the column, at `pos` in its
    // coordinates (the first call enters); the drag left; the card dropped.
    // The Inbox shows nothing and takes nothing.
    void cardDragOver(const QPoint& pos);
    void cardDragLeft();
    bool cardDropped(const QString& cardId, const QPoint& pos);

signals:
    // An accepted Inbox card landed here: the spray from the list's top centre.
    void acceptCelebration(QPoint center);
    // A card of this column turned done while shown (centre in this widget).
    void doneCelebration(const QString& cardId, QPoint center);
    // The composer took the keys: the board brings the column into view.
    void revealRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The board's background and the column's own look (colour, drop
    // highlight, border) over the `exposed` part of `target`, in its
    // coordinates.
    void paintBackdrop(QPainter& painter, QWidget* target, const QRegion& exposed);
    ColumnLook look() const;
    void buildHeader();
    void buildComposer();
    void refreshCards();
    void refreshHeader();
    void refreshComposer();
    void refreshDropState();
    // Brings the selected card of this column into view, and its tile the
    // focus when a tile had it, so the arrows go on from there.
    void followSelection();
    void focusComposer();
    void beginTitleEditing();
    // Return (commit) or Escape in the title field.
    void endTitleEditing(bool commit);
    // After the composer closed with the keys in it.
    void keepKeysAfterComposer();
    void startDrag(const QString& cardId, const QPoint& globalPos);
    CardTileContext contextOf(const Card& card) const;
    // The card under a point of this widget, when the point is on the list.
    std::optional<QString> cardUnder(const QPoint& pos) const;

    BoardStore& m_store;
    ColumnModel m_model;
    double m_columnHeight;
    qreal m_highlight = 0;
    QVariantAnimation m_highlightAnimation;
    ColumnSurface m_surface;
    int m_shownFocusRequest = 0;
    // The composer opened by New Card takes the keys typed since: the hold
    // it claimed.
    std::optional<quint64> m_heldKeys;

    QWidget* m_header = nullptr;
    ColumnHeaderDot* m_dot = nullptr;
    InteractiveButton* m_titleButton = nullptr;
    QLineEdit* m_titleField = nullptr;
    QLabel* m_count = nullptr;
    InteractiveButton* m_addButton = nullptr;
    CardListView* m_list = nullptr;
    QWidget* m_composer = nullptr;
    QLineEdit* m_composerField = nullptr;
    StyledButton* m_composerAdd = nullptr;
    InteractiveButton* m_composerCancel = nullptr;
    QLabel* m_empty = nullptr;
    StyledButton* m_foot = nullptr;
    ParticleSpray* m_spray = nullptr;
};

} // namespace vantle
