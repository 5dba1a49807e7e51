#pragma once

#include "ThemeColor.h"
#include "ThemedButtonSize.h"
#include "ui/effects/Animation.h"

#include <QFont>
#include <QMargins>
#include <QSize>

#include <optional>

namespace vantle {

enum class TertiaryButtonTone : quint8 { neutral, destructive };

enum class MenuChromeTier : quint8 { primary, secondary };

// The look and feel of one button style, with no drawing: label font and
// colour, padding, fill, hover layer, border, and how pressing, hovering and
// disabling change it. InteractiveButton draws from it.
class ButtonStyle {
public:
    enum class Kind : quint8 {
        primary,
        secondary,
        interactivePlain,
        tertiary,
        tertiaryFill,
        toolbarIcon,
        menuHoverWash,
        menuChrome,
    };

    static constexpr qreal kCornerRadius = 6;
    static constexpr qreal kBorderWidth = 1;

    // The lime button of a screen's one leading action.
    static ButtonStyle primary(ThemedButtonSize size = ThemedButtonSize::regular);
    // The outlined surface button of the other actions.
    static ButtonStyle secondary(ThemedButtonSize size = ThemedButtonSize::regular);
    // The caller's own look, with press, disabled and pointer feedback.
    static ButtonStyle interactivePlain();
    // Text only, neutral or destructive.
    static ButtonStyle tertiary(TertiaryButtonTone tone = TertiaryButtonTone::neutral);
    // A soft wash fill with the themed sizes.
    static ButtonStyle tertiaryFill(ThemedButtonSize size = ThemedButtonSize::regular);
    // A 30 by 26 icon button with a hover wash.
    static ButtonStyle toolbarIcon();
    // A pull-down menu label with a rounded hover wash.
    static ButtonStyle menuHoverWash();
    // A pull-down menu label drawn as a primary or secondary button, without
    // press or disabled feedback.
    static ButtonStyle menuChrome(MenuChromeTier tier, ThemedButtonSize size = ThemedButtonSize::regular);

    Kind kind() const { return m_kind; }
    ThemedButtonSize size() const { return m_size; }

    // The label's font and colour; none leaves the caller's.
    std::optional<QFont> labelFont() const;
    std::optional<ThemeColor> labelColor() const;
    // Space between the label and the button's edges.
    QMargins padding() const;
    int minimumHeight() const;
    // A fixed size that ignores the label, if the style has one.
    std::optional<QSize> fixedSize() const;
    // The button's size for a label of `label` size.
    QSize sizeForLabel(QSize label) const;

    // The fill of the button shape, if any, while hovered or not.
    std::optional<ThemeColor> fill(bool hovered) const;
    // A layer laid over the fill while hovered.
    std::optional<ThemeColor> hoverLayer() const;
    // A 1 pt border inside the edge.
    std::optional<ThemeColor> border() const;
    // How the hover layer fades; none when hover looks switch at once.
    std::optional<Animation> hoverAnimation() const;

    bool hasPressFeedback() const;
    qreal pressedScale() const;
    qreal pressedOpacity() const;
    Animation pressAnimation() const;
    qreal disabledOpacity() const;

    // Scale and opacity at a press progress (0 released, 1 held down; a
    // spring may carry it past either end).
    qreal scale(qreal pressProgress) const;
    qreal opacity(bool enabled, qreal pressProgress) const;

private:
    ButtonStyle(Kind kind, ThemedButtonSize size) : m_kind(kind), m_size(size) {}

    bool isThemed() const;
    bool isPrimaryLook() const;

    Kind m_kind;
    ThemedButtonSize m_size = ThemedButtonSize::regular;
    TertiaryButtonTone m_tone = TertiaryButtonTone::neutral;
    MenuChromeTier m_tier = MenuChromeTier::primary;
};

} // namespace vantle
