#pragma once

#include "ui/components/InteractiveButton.h"

#include <QFont>
#include <QVariantAnimation>

namespace vantle {

// A column's title as a button, with a pencil while hovered (editable
// columns only); a click starts the rename.
class ColumnTitleButton : public InteractiveButton {
    Q_OBJECT
public:
    explicit ColumnTitleButton(QWidget* parent);

    // The title's font, also the rename field's.
    static QFont titleFont();
    void setTitle(const QString& title, bool editable);
    qreal pencilOpacity() const { return m_pencilOpacity; }

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    QString m_title;
    bool m_editable = false;
    qreal m_pencilOpacity = 0;
    QVariantAnimation m_pencil;
};

} // namespace vantle
