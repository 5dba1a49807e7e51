#pragma once

#include "InteractiveButton.h"

namespace vantle {

// A button whose label is a text, a symbol, or a symbol then a text, drawn
// in its style's font and colour.
class StyledButton : public InteractiveButton {
    Q_OBJECT
public:
    explicit StyledButton(const ButtonStyle& style, const QString& text = {}, QWidget* parent = nullptr);

    // A symbol name of Symbols, drawn before the text; empty for none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    // Draws the label in `color` instead of the style's.
    void setLabelColor(const ThemeColor& color);
    // The colour the label is drawn in now.
    QColor shownLabelColor() const;
    // Where the label sits when the button is wider than it: centred (the
    // default) or at the leading edge.
    void setLabelAlignment(Qt::Alignment alignment);

    static constexpr int kSymbolSpacing = 6;

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;
    bool event(QEvent* event) override;

private:
    QFont labelFont() const;
    int symbolSize() const;

    QString m_symbol;
    std::optional<ThemeColor> m_labelColor;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};

} // namespace vantle
