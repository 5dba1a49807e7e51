#pragma once

#include "ui/components/ThemeColor.h"

#include <QFont>
#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vantle {

class RoundedPanel;
class ThemedLabel;

// Small pieces the profile panes share.
namespace profile_ui {

// A plain-text label in the system font and a theme colour.
ThemedLabel* label(const QString& text, int size, QFont::Weight weight, const ThemeColor& color,
                   QWidget* parent = nullptr);
// The raised card of the profile panes: surfaceRaised in a rounded
// rectangle of `radius`, a 1 pt wash border inside it.
RoundedPanel* card(QWidget* parent = nullptr, qreal radius = 14);
// A pane's header: the title (24 bold) over the explanation (14, secondary).
QWidget* header(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

} // namespace profile_ui

// A hairline across its width, starting `inset` points from the leading edge
// and ending inside the card's 1 pt edge line, which it lies across.
class InsetDivider : public QWidget {
public:
    static constexpr int kCardEdge = 1;

    explicit InsetDivider(int inset, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_inset;
};

// A symbol centred on a rounded tile: the rows' leading icons.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(const QString& symbol, int side, int symbolSize, const ThemeColor& fill,
             QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, const ThemeColor& color, const ThemeColor& fill);
    void setBorder(bool border) { m_border = border; }
    // A circle in place of the rounded square.
    void setCircle(bool circle) { m_circle = circle; }
    void setSymbolWeight(QFont::Weight weight) { m_weight = weight; }
    QFont::Weight symbolWeight() const { return m_weight; }
    QString symbol() const { return m_symbol; }
    int symbolSize() const { return m_symbolSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_symbolSize;
    ThemeColor m_color;
    ThemeColor m_fill;
    bool m_border = true;
    bool m_circle = false;
    QFont::Weight m_weight = QFont::Normal;
};

// A short text on a filled rounded shape (a badge, a chip, a pill); a
// radius below 0 draws a capsule.
class BadgeLabel : public QWidget {
public:
    BadgeLabel(const QString& text, const QFont& font, const ThemeColor& textColor, const ThemeColor& fill,
               QMargins padding, qreal radius, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    void setBorder(const ThemeColor& border, qreal width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    ThemeColor m_textColor;
    ThemeColor m_fill;
    QMargins m_padding;
    qreal m_radius;
    std::optional<ThemeColor> m_border;
    qreal m_borderWidth = 0;
};

} // namespace vantle
