/*
 * Builds the shared pieces that the onboarding screens are put together from: themed text,
 * headings, inset boxes, full-width buttons and the slot for a screen's actions. heading() gets
 * both its lines from text(), so wrapping, alignment and accessible names are settled in one
 * place. The actions are found again through the widget tree rather than a stored pointer:
 * actionsOf() asks actionsSlotOf(), which searches the screen's own children.
 */
#include "OnboardingWidgets.h"

#include "ActionsSlot.h"

#include "ui/agents/ThemedLabel.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vantle::onboarding {

namespace {
// A text-only button whose label keeps a theme colour.
class PlainTextButton : public InteractiveButton {
public:
    PlainTextButton(const QString& label, QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setText(label);
        setFont(Fonts::system(13));
        setAccessibleName(label);
        // paintContent() resolves the colour on each paint, so a scheme change needs only a
        // repaint; without it the label could keep the old colour.
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    QSize contentSizeHint() const override {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()), metrics.height());
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setFont(font());
        painter.setPen(Theme::textSecondary().resolved());
        painter.drawText(rect, Qt::AlignCenter, text());
    }
};
} // namespace

ThemedLabel* text(const QString& value, int size, int weight, qreal tracking, const ThemeColor& color,
                  QWidget* parent) {
    QFont font = Fonts::system(size, QFont::Weight(weight));
    // Zero leaves the font's own spacing alone. Other values are absolute: -2 sets the letters 2
    // px closer together.
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    auto* label = new ThemedLabel(value, font, color, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    // The line breaks are for the eye only: "Capture anything,\ninstantly" is read out as "Capture
    // anything, instantly".
    label->setAccessibleName(QString(value).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return label;
}

QWidget* actionsSlot(QWidget* actions, QWidget* screen) { return new ActionsSlot(actions, screen); }

// Only direct children are searched, so a slot nested deeper in the screen is not found. A null
// screen gives null.
ActionsSlot* actionsSlotOf(const QWidget* screen) {
    return screen ? screen->findChild<ActionsSlot*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* actionsOf(const QWidget* screen) {
    const ActionsSlot* slot = actionsSlotOf(screen);
    return slot ? slot->actions() : nullptr;
}

QWidget* inset(QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(kSideInset, 0, kSideInset, 0);
    layout->setSpacing(0);
    // The box takes the content over, so callers may create it with no parent.
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QWidget* heading(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(kSideInset, 0, kSideInset, 0);
    layout->setSpacing(12);
    auto* titleLabel = text(title, 48, QFont::ExtraBold, -2, Theme::textPrimary(), box);
    titleLabel->setObjectName(QStringLiteral("onboardingHeading"));
    layout->addWidget(titleLabel);
    layout->addWidget(text(subtitle, 16, QFont::Normal, 0, Theme::textSecondary(), box));
    return box;
}

StyledButton* wideButton(const QString& label, bool primary, QWidget* parent) {
    auto* button = new StyledButton(primary ? ButtonStyle::primary(ThemedButtonSize::large)
                                            : ButtonStyle::secondary(ThemedButtonSize::large),
                                    label, parent);
    // The button stretches to the column's width while its height stays at the size hint.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAccessibleName(label);
    return button;
}

InteractiveButton* plainTextButton(const QString& label, QWidget* parent) { return new PlainTextButton(label, parent); }

} // namespace vantle::onboarding
