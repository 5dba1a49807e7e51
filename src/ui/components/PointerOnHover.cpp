/*
 * Gives a widget the pointing-hand cursor, which must not be null.
 */
#include "PointerOnHover.h"

#include <QWidget>

namespace vantle {

void PointerOnHover::apply(QWidget* widget) { widget->setCursor(Qt::PointingHandCursor); }

} // namespace vantle
