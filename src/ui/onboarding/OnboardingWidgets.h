#pragma once

#include "ui/components/ThemeColor.h"

#include <QString>

class QWidget;

namespace vantle {

class ActionsSlot;
class InteractiveButton;
class StyledButton;
class ThemedLabel;

// The shared look of the onboarding screens: 48 pt heavy headings, 16 pt
// secondary lines under them, full-width large buttons, 40 pt side insets.
namespace onboarding {

constexpr int kSideInset = 40;

// A heading (48 heavy, tracking -2) over its line (16 regular, secondary),
// 12 apart, inset 40 on both sides.
QWidget* heading(const QString& title, const QString& subtitle, QWidget* parent);
// Text in the system font at `size` with letter tracking, leading-aligned.
ThemedLabel* text(const QString& value, int size, int weight, qreal tracking, const ThemeColor& color,
                  QWidget* parent);
// A button of the column's width in the primary (or secondary) style, large.
StyledButton* wideButton(const QString& label, bool primary, QWidget* parent);
// `content` inset 40 on the left and right.
QWidget* inset(QWidget* content, QWidget* parent);
// A plain text button (13 regular, secondary colour) with the pointing hand.
InteractiveButton* plainTextButton(const QString& label, QWidget* parent);
// The screen's actions (the last part of a screen, a child of it), in an
// ActionsSlot for the screen's layout: where the screen scrolls, they stay
// whole at the bottom of the view.
QWidget* actionsSlot(QWidget* actions, QWidget* screen);
// The screen's actions' slot, or null.
ActionsSlot* actionsSlotOf(const QWidget* screen);
// The screen's actions, or null.
QWidget* actionsOf(const QWidget* screen);

} // namespace onboarding
} // namespace vantle
