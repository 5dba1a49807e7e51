#include "Uuid.h"

#include <QUuid>

namespace vantle {

QString newUuidString() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace vantle
