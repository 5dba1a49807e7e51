/*
 * Answers how a button looks and reacts, as plain values, from a kind, a size, a tone and a menu
 * tier. The factories fix these four and the getters branch on them; an empty optional means the
 * style has nothing to say on that point. The themed kinds choose their colours through
 * isPrimaryLook and take their measures from ThemedButtonMetrics, which tertiaryFill shares.
 * Colours leave as ThemeColor, still unresolved.
 */
#include "ButtonStyle.h"

#include "Fonts.h"
#include "Theme.h"

#include <algorithm>

namespace vantle {

ButtonStyle ButtonStyle::primary(ThemedButtonSize size) { return ButtonStyle(Kind::primary, size); }

ButtonStyle ButtonStyle::secondary(ThemedButtonSize size) { return ButtonStyle(Kind::secondary, size); }

ButtonStyle ButtonStyle::interactivePlain() { return ButtonStyle(Kind::interactivePlain, ThemedButtonSize::regular); }

ButtonStyle ButtonStyle::tertiary(TertiaryButtonTone tone) {
    ButtonStyle style(Kind::tertiary, ThemedButtonSize::regular);
    style.m_tone = tone;
    return style;
}

ButtonStyle ButtonStyle::tertiaryFill(ThemedButtonSize size) { return ButtonStyle(Kind::tertiaryFill, size); }

ButtonStyle ButtonStyle::toolbarIcon() { return ButtonStyle(Kind::toolbarIcon, ThemedButtonSize::regular); }

ButtonStyle ButtonStyle::menuHoverWash() { return ButtonStyle(Kind::menuHoverWash, ThemedButtonSize::regular); }

ButtonStyle ButtonStyle::menuChrome(MenuChromeTier tier, ThemedButtonSize size) {
    ButtonStyle style(Kind::menuChrome, size);
    style.m_tier = tier;
    return style;
}

// Primary, secondary and the menu chrome share the themed look.
bool ButtonStyle::isThemed() const {
    return m_kind == Kind::primary || m_kind == Kind::secondary || m_kind == Kind::menuChrome;
}

// The tier counts for menu chrome alone. Label, fill, hover layer and border all ask here, so a
// primary menu label cannot mix the two looks.
bool ButtonStyle::isPrimaryLook() const {
    return m_kind == Kind::primary || (m_kind == Kind::menuChrome && m_tier == MenuChromeTier::primary);
}

std::optional<QFont> ButtonStyle::labelFont() const {
    if (isThemed() || m_kind == Kind::tertiaryFill)
        return ThemedButtonMetrics::of(m_size).labelFont();
    if (m_kind == Kind::tertiary)
        return Fonts::system(14, QFont::Normal);
    return std::nullopt;
}

// The default case covers interactivePlain and menuHoverWash, whose labels keep the caller's
// colour.
std::optional<ThemeColor> ButtonStyle::labelColor() const {
    if (isThemed())
        return isPrimaryLook() ? Theme::onAccent() : Theme::textPrimary();
    switch (m_kind) {
    case Kind::tertiary:
        return m_tone == TertiaryButtonTone::destructive ? Theme::dangerText() : Theme::textPrimary();
    case Kind::tertiaryFill:
    case Kind::toolbarIcon:
        return Theme::textPrimary();
    default:
        return std::nullopt;
    }
}

QMargins ButtonStyle::padding() const {
    if (isThemed() || m_kind == Kind::tertiaryFill) {
        const auto metrics = ThemedButtonMetrics::of(m_size);
        return QMargins(metrics.horizontalPadding, metrics.verticalPadding, metrics.horizontalPadding,
                        metrics.verticalPadding);
    }
    return {};
}

int ButtonStyle::minimumHeight() const {
    if (isThemed() || m_kind == Kind::tertiaryFill)
        return ThemedButtonMetrics::of(m_size).minimumHeight;
    return 0;
}

std::optional<QSize> ButtonStyle::fixedSize() const {
    if (m_kind == Kind::toolbarIcon)
        return QSize(30, 26);
    return std::nullopt;
}

// A fixed size wins over the label: a toolbar icon stays 30 by 26 even for a label 100 wide.
// Otherwise the padding is added on both axes and the minimum height is a floor for the height
// alone. A tertiary button has neither, so a 40 by 17 label gives 40 by 17.
QSize ButtonStyle::sizeForLabel(QSize label) const {
    if (const auto fixed = fixedSize())
        return *fixed;
    const QMargins p = padding();
    return QSize(label.width() + p.left() + p.right(),
                 std::max(label.height() + p.top() + p.bottom(), minimumHeight()));
}

// Themed kinds ignore `hovered` here, because their hover look is the separate hoverLayer that
// hoverAnimation fades in over a constant fill. The others swap the fill itself and have no layer.
std::optional<ThemeColor> ButtonStyle::fill(bool hovered) const {
    if (isThemed())
        return isPrimaryLook() ? Theme::accentLime() : Theme::surface();
    switch (m_kind) {
    case Kind::tertiaryFill:
        return hovered ? Theme::washStrong() : Theme::wash();
    case Kind::toolbarIcon:
    case Kind::menuHoverWash:
        if (hovered)
            return Theme::washStrong();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<ThemeColor> ButtonStyle::hoverLayer() const {
    if (!isThemed())
        return std::nullopt;
    return isPrimaryLook() ? Theme::onAccent().withOpacity(0.08) : Theme::washStrong();
}

std::optional<ThemeColor> ButtonStyle::border() const {
    if (!isThemed())
        return std::nullopt;
    return isPrimaryLook() ? Theme::accentLimeDeep().withOpacity(0.2) : Theme::wash();
}

std::optional<Animation> ButtonStyle::hoverAnimation() const {
    if (isThemed())
        return Animation::easeInOut(0.15);
    return std::nullopt;
}

// The two menu kinds stay still under a press; pressedScale and pressedOpacity then return 1,
// which makes scale and opacity constant for an enabled button.
bool ButtonStyle::hasPressFeedback() const { return m_kind != Kind::menuChrome && m_kind != Kind::menuHoverWash; }

qreal ButtonStyle::pressedScale() const {
    if (!hasPressFeedback())
        return 1.0;
    return m_kind == Kind::toolbarIcon ? 0.95 : 0.97;
}

// A toolbar icon shrinks when pressed but does not fade.
qreal ButtonStyle::pressedOpacity() const {
    if (!hasPressFeedback() || m_kind == Kind::toolbarIcon)
        return 1.0;
    return 0.88;
}

Animation ButtonStyle::pressAnimation() const { return Animation::spring(0.22, 0.75); }

// The default case covers toolbarIcon, menuHoverWash and menuChrome, which look the same when
// disabled.
qreal ButtonStyle::disabledOpacity() const {
    switch (m_kind) {
    case Kind::primary:
    case Kind::secondary:
    case Kind::interactivePlain:
    case Kind::tertiaryFill:
    // A text button drawn the same when disabled offered a click that does
    // nothing.
    case Kind::tertiary:
        return 0.4;
    default:
        return 1.0;
    }
}

// Runs in a straight line from 1 to pressedScale: at 0.97, half a press gives 0.985. It is not
// clamped, so a spring's overshoot shows: progress -0.1 gives 1.003.
qreal ButtonStyle::scale(qreal pressProgress) const { return 1.0 - (1.0 - pressedScale()) * pressProgress; }

// Being disabled overrides a press still in progress. Unlike the scale, the result is clamped:
// with a pressed opacity of 0.88, progress -0.1 would give 1.012, outside the range of an opacity.
qreal ButtonStyle::opacity(bool enabled, qreal pressProgress) const {
    if (!enabled)
        return disabledOpacity();
    return std::clamp(1.0 - (1.0 - pressedOpacity()) * pressProgress, 0.0, 1.0);
}

} // namespace vantle
