#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace vantle {

// The picture under the pointer while a card is dragged: its title on one
// line on a raised tile.
class CardDragPreview : public QWidget {
public:
    static constexpr int kMaxWidth = 264;
    static constexpr int kShadowRoom = 6;

    explicit CardDragPreview(const QString& title, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }
    QSize sizeHint() const override;
    // The preview drawn into a pixmap for the drag.
    static QPixmap pixmap(const QString& title, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace vantle
