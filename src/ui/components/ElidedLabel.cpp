/*
 * The whole text stays in m_full, and QLabel is handed only the elided form that fits the current
 * width. refit makes that form again after a change of text, size or font.
 */
#include "ElidedLabel.h"

#include <QEvent>

#include <algorithm>

namespace vantle {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    refit();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    // Measured from m_full, not from the text shown: a hint taken from the elided form would keep
    // a once narrowed label narrow.
    return QSize(fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height());
}

// The small fixed width lets a layout squeeze the label far below its text.
QSize ElidedLabel::minimumSizeHint() const {
    return QSize(20, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Another font elides at another place.
    if (event->type() == QEvent::FontChange) {
        refit();
        updateGeometry();
    }
}

void ElidedLabel::refit() {
    setText(fontMetrics().elidedText(m_full, m_mode, std::max(0, width())));
}

} // namespace vantle
