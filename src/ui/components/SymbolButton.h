#pragma once

#include "InteractiveButton.h"
#include "ThemeColor.h"

namespace vantle {

// A button whose whole label is one symbol in a theme colour, centred in a
// fixed frame whose whole rectangle takes clicks.
class SymbolButton : public InteractiveButton {
    Q_OBJECT
public:
    SymbolButton(QString symbol, qreal pointSize, QFont::Weight weight, ThemeColor color, QSize frame,
                 QWidget* parent = nullptr, const ButtonStyle& style = ButtonStyle::interactivePlain());

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    const ThemeColor& color() const { return m_color; }
    void setColor(const ThemeColor& color);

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
