#include "ApplicationStyle.h"

#include "Symbols.h"
#include "Theme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QIconEngine>
#include <QScrollBar>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vantle {

namespace {

// A symbol painted at the size asked for, in the theme's text colour of the
// moment.
class SymbolIconEngine : public QIconEngine {
public:
    explicit SymbolIconEngine(QString name) : m_name(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor color =
            mode == QIcon::Disabled ? Theme::textDisabled().resolved() : Theme::textSecondary().resolved();
        // A symbol's box is 1.25 times its point size.
        Symbols::paint(*painter, rect, m_name, std::min(rect.width(), rect.height()) / 1.25, QFont::Normal, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(m_name); }

private:
    QString m_name;
};

} // namespace

namespace {

const char* const kBarsKeptShown = "vantleScrollBarsKeptShown";

// The bar being moved by stepScrollBar, which Qt then does not flash.
const QWidget* steppingBar = nullptr;

// Whether `widget` (a scroll bar, the container Qt puts it in, or its
// area) belongs to an area that keeps its bars shown.
bool barsKeptShown(const QWidget* widget) {
    for (int up = 0; widget && up < 3; ++up, widget = widget->parentWidget()) {
        if (widget->property(kBarsKeptShown).toBool())
            return true;
        if (qobject_cast<const QAbstractScrollArea*>(widget))
            return false;
    }
    return false;
}

} // namespace

ApplicationStyle::ApplicationStyle() = default;

void ApplicationStyle::stepScrollBar(QScrollBar* bar, int value) {
    // Qt flashes only a bar its style calls transient when it asks, during
    // the change of value; the bar is drawn as transient all the same.
    const QWidget* was = std::exchange(steppingBar, bar->isVisible() ? bar : nullptr);
    bar->setValue(value);
    steppingBar = was;
}

void ApplicationStyle::keepScrollBarsShown(QAbstractScrollArea* area) {
    area->setProperty(kBarsKeptShown, true);
    // The area asks its style again only when told the style changed.
    for (QWidget* bar : {static_cast<QWidget*>(area->verticalScrollBar()),
                         static_cast<QWidget*>(area->horizontalScrollBar())}) {
        bar->setProperty(kBarsKeptShown, true);
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(bar, &changed);
    }
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(area, &changed);
}

int ApplicationStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_MenuVMargin)
        return std::max(kMenuVerticalMargin, QProxyStyle::pixelMetric(metric, option, widget));
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ApplicationStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    // Alt alone focuses the menu bar, and mnemonics show underlined.
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    // Disabled text is the theme's tertiary colour alone: the etched copy
    // in the palette's light colour drew it brighter than enabled text.
    if (hint == SH_EtchDisabledText)
        return 0;
    // Thin scroll bars over the content, shown while it scrolls or the
    // pointer is on them, without arrow buttons, as the desktop's own.
    if (hint == SH_ScrollBar_Transient)
        return barsKeptShown(widget) || (widget && widget == steppingBar) ? 0 : 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    // The desktop's separator is a shade of the window's colour, which all
    // but vanishes on a dark menu: drawn in the outline role, which reads.
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        element == CE_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator &&
        item->text.isEmpty()) {
        painter->save();
        painter->setPen(QPen(Theme::controlOutline().resolved(), 1));
        const qreal y = item->rect.center().y() + 0.5;
        painter->drawLine(QPointF(item->rect.left() + kSeparatorInset, y),
                          QPointF(item->rect.right() - kSeparatorInset, y));
        painter->restore();
        return;
    }
    if (element == CE_MenuBarItem && (option->state & State_Selected) && widget && widget->hasFocus()) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem chosen(*item);
            chosen.state |= State_Sunken;
            QProxyStyle::drawControl(element, &chosen, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QIcon ApplicationStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(new SymbolIconEngine(QStringLiteral("chevron.right")));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new SymbolIconEngine(QStringLiteral("chevron.down")));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

} // namespace vantle
