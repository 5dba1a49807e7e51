/*
 * Draws a symbol with an optional text beside it, and corrects the place of its pull-down menu as
 * that menu shows. contentSizeHint() and paintContent() share the same box, spacing and font, so
 * what is painted fits the size asked for. A frame side above 0 replaces that size with a square
 * and leaves the text out. The menu is watched through an event filter that setMenu() moves from
 * the old menu to the new one.
 */
#include "MenuLabelButton.h"

#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace vantle {

MenuLabelButton::MenuLabelButton(const QString& symbol, int symbolSize, QFont::Weight symbolWeight, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_symbol(symbol), m_symbolSize(symbolSize),
      m_symbolWeight(symbolWeight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MenuLabelButton::setFrameSide(int side) {
    m_frameSide = side;
    updateGeometry();
}

void MenuLabelButton::setMenu(QMenu* menu) {
    // The old menu is let go first, so that only the current one is watched; setting the same menu
    // again leaves the filter installed once.
    if (QMenu* old = InteractiveButton::menu())
        old->removeEventFilter(this);
    InteractiveButton::setMenu(menu);
    if (menu)
        menu->installEventFilter(this);
}

bool MenuLabelButton::eventFilter(QObject* watched, QEvent* event) {
    // Placed by the menu, not yet on screen: moved before it shows.
    QMenu* shown = InteractiveButton::menu();
    if (watched == shown && event->type() == QEvent::Show) {
        const QRect frame(window()->mapToGlobal(QPoint(0, 0)), window()->size());
        QRect place = shown->geometry();
        // Only a menu that passes the window's right edge is moved. Its right edge goes under the
        // button's, then its left edge is held inside the window and last inside the screen, so
        // the screen's limit wins.
        if (place.right() > frame.right()) {
            place.moveRight(mapToGlobal(QPoint(int(chromeRect().right()), 0)).x());
            place.moveLeft(std::max(place.left(), frame.left()));
            if (const QScreen* screen = this->screen())
                place.moveLeft(std::max(place.left(), screen->availableGeometry().left()));
            shown->move(place.topLeft());
        }
    }
    // Passed on, so the menu still handles its own show event.
    return InteractiveButton::eventFilter(watched, event);
}

QFont MenuLabelButton::textFont() const { return Fonts::system(13, QFont::Medium); }

QSize MenuLabelButton::contentSizeHint() const {
    if (m_frameSide > 0)
        return {m_frameSide, m_frameSide};
    const qreal box = Symbols::boxSize(m_symbolSize);
    const QFontMetricsF metrics(textFont());
    qreal width = box;
    if (!text().isEmpty())
        width += kSpacing + metrics.horizontalAdvance(text());
    // Rounded up so the text is not cut: a box of 16 and a text 40.2 wide give 16 + 4 + 40.2 =
    // 60.2, so 61.
    return {int(std::ceil(width)), int(std::ceil(std::max(box, metrics.height())))};
}

void MenuLabelButton::paintContent(QPainter& painter, const QRectF& rect) {
    const QColor color = Theme::textSecondary().resolved();
    const qreal box = Symbols::boxSize(m_symbolSize);
    // In a square frame the symbol alone is centred; otherwise symbol and text are centred as one.
    const QSize natural = m_frameSide > 0 ? QSize(int(box), int(box)) : contentSizeHint();
    qreal x = rect.center().x() - natural.width() / 2.0;
    Symbols::paint(painter, QRectF(x, rect.center().y() - box / 2, box, box), m_symbol, m_symbolSize, m_symbolWeight,
                   color);
    if (text().isEmpty() || m_frameSide > 0)
        return;
    x += box + kSpacing;
    painter.setFont(textFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace vantle
