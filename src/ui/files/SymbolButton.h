#pragma once

#include "ui/components/InteractiveButton.h"
#include "ui/components/ThemeColor.h"

namespace vantle {

// A button whose whole label is one symbol, in a fixed frame.
class SymbolButton : public InteractiveButton {
    Q_OBJECT
public:
    SymbolButton(const ButtonStyle& style, QString symbol, qreal pointSize, QFont::Weight weight, ThemeColor color,
                 QSize frame, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }

protected:
    QSize contentSizeHint() const override { return m_frame; }
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    QString m_symbol;
    qreal m_pointSize;
    QFont::Weight m_weight;
    ThemeColor m_color;
    QSize m_frame;
};

} // namespace vantle
