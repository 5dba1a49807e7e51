#include "Divider.h"

#include "Theme.h"

#include <QPainter>

namespace vantle {

Divider::Divider(QWidget* parent) : Divider(Theme::wash(), parent) {}

Divider::Divider(const ThemeColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), m_color.resolved()); }

} // namespace vantle
