#pragma once

#include "ui/components/EdgeAutoScroll.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

namespace vantle {

class CardDragPreview;
class ColumnView;

// A card dragged inside its window, without a nested event loop: a floating
// preview follows the pointer, the column under it shows its drop state,
// and releasing the button drops the card there (Escape cancels). The
// session watches the application's mouse and key events while it lasts
// and deletes itself when it ends.
class CardDragSession : public QObject {
    Q_OBJECT
public:
    // Starts a drag of `cardId` from `source` with the pointer at `globalPos`.
    static CardDragSession* start(const QString& cardId, const QString& title, QWidget* source,
                                  const QPoint& globalPos);
    // The drag in progress, if any.
    static CardDragSession* active();
    ~CardDragSession() override;

    const QString& cardId() const { return m_cardId; }
    CardDragPreview* preview() const;
    // The column the pointer is over (only columns that take drops show it).
    ColumnView* target() const { return m_over; }

    void moveTo(const QPoint& globalPos);
    // Drops on what lies under `globalPos`; true when a column took the card.
    bool dropAt(const QPoint& globalPos);
    void cancel();

signals:
    void finished(bool dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CardDragSession(QString cardId, QWidget* window);
    ColumnView* columnAt(const QPoint& globalPos) const;
    void end(bool dropped);

    QString m_cardId;
    EdgeAutoScroll m_autoScroll;
    QPoint m_pointer;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_preview; // a CardDragPreview
    QPointer<ColumnView> m_over;
    QPoint m_hotSpot;
    bool m_ended = false;
};

} // namespace vantle
