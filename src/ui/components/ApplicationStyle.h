#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;
class QScrollBar;

namespace vantle {

// The application's style: the desktop's own, except for thin overlay
// scroll bars, menus with room at their ends and the menu bar's overflow
// arrows. Qt's stock ones are image files whose first read probes
// every image plugin while the main window is being built; these are drawn
// from the bundled symbols when, if ever, they show. Every scroll area of
// the program takes its bars from here, so none sets a look of its own.
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kMenuVerticalMargin = 4;
    // A menu separator's room at either end.
    static constexpr int kSeparatorInset = 5;

    ApplicationStyle();

    // The scroll bars of `area` stay shown while it can scroll, not only
    // while it scrolls: for a window whose content is cut with no other
    // sign that more lies below.
    static void keepScrollBarsShown(QAbstractScrollArea* area);

    // Moves `bar` to `value`, a step of a scroll the program makes itself.
    // Qt flashes a bar drawn over the content at each change of its value
    // and takes the flash back on the next turn of the event loop, which
    // draws the bar again with nothing changed. A bar that shows is drawn
    // once, at its new place, and fades as after any move; a hidden one is
    // flashed into view.
    static void stepScrollBar(QScrollBar* bar, int value);

    // Menus keep a few points above their first item and below their last.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    // A menu bar item chosen from the keyboard (Alt alone, arrows) shows
    // as chosen; the desktop's style draws only an open or pressed one.
    // Menu separators read on every menu.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace vantle
