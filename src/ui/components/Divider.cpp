/*
 * Paints a one-pixel-high rule, resolving its colour at each paint; mouse events pass through it.
 */
#include "Divider.h"

#include "Theme.h"

#include <QPainter>

namespace vantle {

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Theme::wash().resolved()); }

} // namespace vantle
