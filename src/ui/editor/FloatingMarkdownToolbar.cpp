/*
 * Builds the row of formatting buttons, passes each choice to a callback and paints the bar with
 * its shadow. The constructor does all the wiring: the heading menu passes a level, while the
 * other buttons come from a table that ties each one to a member of the stored actions. Callbacks
 * are looked up at the moment of the click, and an empty one is skipped. The widget knows nothing
 * of the text or its selection.
 */
#include "FloatingMarkdownToolbar.h"

#include "ui/components/ButtonStyle.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/ShortcutText.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vantle {

namespace {

constexpr qreal kCornerRadius = 10;

class ToolbarDivider : public QWidget {
public:
    explicit ToolbarDivider(QWidget* parent) : QWidget(parent) { setFixedSize(1 + 2 * 4, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(4, 0, 1, 16), Theme::wash().resolved());
    }
};

} // namespace

FloatingMarkdownToolbar::FloatingMarkdownToolbar(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    // The margin and the corners outside the rounded bar must show what lies beneath, not a filled
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("Formatting"));
    auto* row = new QHBoxLayout(this);
    // 12 for the shadow plus 4 of padding inside the painted bar gives 16 on each side.
    row->setContentsMargins(kMargin + 4, kMargin + 4, kMargin + 4, kMargin + 4);
    row->setSpacing(4);
    // The layout fixes the widget at its size hint, so the toolbar sizes itself and a resize from
    // outside has no lasting effect.
    row->setSizeConstraint(QLayout::SetFixedSize);

    m_headingMenu = new QMenu(this);
    for (int level = 1; level <= 3; ++level) {
        // The level is captured by value, since the loop variable is gone by the time an entry is
        // chosen.
        m_headingMenu->addAction(QStringLiteral("Heading %1").arg(level), this, [this, level] {
            if (m_actions.onHeading)
                m_actions.onHeading(level);
        });
    }
    m_headingButton = new StyledButton(ButtonStyle::menuHoverWash(), QString(), this);
    m_headingButton->setSymbol(QStringLiteral("textformat.size"));
    m_headingButton->setFixedSize(30, 26);
    m_headingButton->setMenu(m_headingMenu);
    m_headingButton->setToolTip(QStringLiteral("Heading"));
    m_headingButton->setAccessibleName(QStringLiteral("Heading"));
    row->addWidget(m_headingButton);
    row->addWidget(new ToolbarDivider(this));

    struct Item {
        const char* symbol;
        const char* label;
        const char* keys; // with the modifier glyphs
        std::function<void()> Actions::*action;
        bool dividerAfter;
    };
    // The order here is the order on screen and in buttons(). The dividers split the row into
    // groups of four, three and two after the heading button.
    const Item items[] = {
        {"bold", "Bold", "⌘B", &Actions::onBold, false},
        {"italic", "Italic", "⌘I", &Actions::onItalic, false},
        {"curlybraces", "Inline code", "⌘E", &Actions::onInlineCode, false},
        {"link", "Link", "⌘K", &Actions::onLink, true},
        {"list.bullet", "Bullet list", "⇧⌘8", &Actions::onBullet, false},
        {"list.number", "Numbered list", "⇧⌘7", &Actions::onNumbered, false},
        {"checklist", "Checkbox", "⇧⌘L", &Actions::onTask, true},
        {"quote.opening", "Quote", "⇧⌘.", &Actions::onQuote, false},
        {"chevron.left.forwardslash.chevron.right", "Code block", "⌥⌘C", &Actions::onCodeBlock, false},
    };
    for (const Item& item : items) {
        auto* button = new StyledButton(ButtonStyle::toolbarIcon(), QString(), this);
        button->setSymbol(QString::fromUtf8(item.symbol));
        const QString help = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(item.label),
                                                           ShortcutText::forDisplay(QString::fromUtf8(item.keys)));
        button->setToolTip(help);
        button->setAccessibleName(help);
        // A click must not take the keyboard focus away from the text being formatted.
        button->setFocusPolicy(Qt::NoFocus);
        // Copied out because the table is local to the constructor, while the click handler lives
        // as long as the button.
        const auto action = item.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            // Calling an empty std::function would throw, so it is tested first.
            if (const auto& callback = m_actions.*action)
                callback();
        });
        row->addWidget(button);
        m_buttons << button;
        if (item.dividerAfter)
            row->addWidget(new ToolbarDivider(this));
    }
    m_headingButton->setFocusPolicy(Qt::NoFocus);
}

void FloatingMarkdownToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The large shadow: black at 0.08, blurred over 8 points, 4 points down.
    const ShadowPreset& shadow = Theme::shadowLarge();
    const int steps = 8;
    // Stacked translucent shapes stand in for a blur, drawn from the widest to the narrowest so
    // that they add up towards the bar. With a radius of 8, the first reaches 4 beyond the bar on
    // each side and the last 0.5.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = shadow.radius * i / steps;
        QColor color = shadow.color;
        // With an alpha of 0.08 the layers run from 0.0025 at the widest to 0.02 at the narrowest.
        color.setAlphaF(shadow.color.alphaF() * 2.0 / steps * (1.0 - qreal(i - 1) / steps));
        QPainterPath path;
        // The corner radius grows by the same amount as each side, which keeps the outlines
        // parallel round the corners.
        path.addPath(ContinuousShape::roundedRect(
            bar.translated(shadow.x, shadow.y).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
            kCornerRadius + spread / 2));
        painter.fillPath(path, color);
    }
    QPainterPath shape;
    shape.addPath(ContinuousShape::roundedRect(bar, kCornerRadius));
    // Painted after the shadow, so the bar covers the layers stacked beneath it.
    painter.fillPath(shape, Theme::surface().resolved());
    painter.setPen(QPen(Theme::wash().resolved(), 0.5));
    // No brush is set, so this draws only the thin outline, centred on the bar's edge.
    painter.drawPath(shape);
}

} // namespace vantle
