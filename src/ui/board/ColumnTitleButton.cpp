/*
 * Draws a column's title as a button whose pencil fades in while the pointer is over it. A hover
 * change starts an animation, its values are stored as the pencil's opacity, and painting reads
 * that. Whether the title can be renamed decides if there is a pencil at all, and with it the
 * width asked for.
 */
#include "ColumnTitleButton.h"

#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/effects/Animation.h"
#include "ui/effects/ReduceMotion.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantle {

ColumnTitleButton::ColumnTitleButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    connect(this, &InteractiveButton::hoveredChanged, this, [this](bool hovered) {
        m_pencil.stop();
        (reducesMotion() ? Animation::instant() : Animation::easeInOut(0.15)).applyTo(m_pencil);
        // Starting from the opacity shown now keeps the fade smooth when it turns round: left at
        // 0.4, it runs from 0.4 to 0.
        m_pencil.setStartValue(m_pencilOpacity);
        m_pencil.setEndValue(hovered ? 1.0 : 0.0);
        m_pencil.start();
    });
    connect(&m_pencil, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pencilOpacity = value.toReal();
        update();
    });
}

QFont ColumnTitleButton::titleFont() {
    QFont font = Fonts::system(13, QFont::Bold);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

void ColumnTitleButton::setTitle(const QString& title, bool editable) {
    m_title = title;
    m_editable = editable;
    // A title that cannot be renamed (the Inbox, Done) is no Tab stop.
    setFocusPolicy(editable ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(editable ? QStringLiteral("Rename ") + title : title);
    setAccessibleDescription(editable ? QStringLiteral("Double tap to edit") : QString());
    updateGeometry();
    update();
}

QSize ColumnTitleButton::contentSizeHint() const {
    const QFontMetricsF metrics(titleFont());
    qreal width = metrics.horizontalAdvance(m_title);
    // The gap of 4 and the symbol's box must match what paintContent() takes off the width before
    // eliding.
    if (m_editable)
        width += 4 + Symbols::boxSize(11);
    // Rounded up with a pixel to spare, so a title given its hinted width is not elided: 57.3
    // becomes 59.
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(metrics.height())));
}

void ColumnTitleButton::paintContent(QPainter& painter, const QRectF& rect) {
    painter.setFont(titleFont());
    painter.setPen(Theme::textPrimary().resolved());
    const QFontMetricsF metrics(titleFont());
    const qreal box = Symbols::boxSize(11);
    const qreal room = m_editable ? rect.width() - 4 - box : rect.width();
    const QString shown = metrics.elidedText(m_title, Qt::ElideRight, room);
    painter.drawText(QRectF(rect.left(), rect.top(), room, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (m_editable && m_pencilOpacity > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * m_pencilOpacity);
        // The pencil follows the words, not the right edge: words 60 wide in a room of 100 put it
        // at 64.
        const qreal x = rect.left() + std::min(room, metrics.horizontalAdvance(shown)) + 4;
        Symbols::paint(painter, QRectF(x, rect.center().y() - box / 2, box, box), QStringLiteral("pencil"), 11,
                       QFont::Medium, Theme::textTertiary().resolved());
        painter.restore();
    }
}

} // namespace vantle
