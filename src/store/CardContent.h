#pragma once

#include "model/Card.h"

#include <QHash>
#include <QList>
#include <QString>

namespace vantle {

// Cards compare equal by id alone; these compare every field, so a reload
// can tell whether what it read differs from what the board shows.
bool sameContent(const Card& a, const Card& b);
bool sameContent(const QList<Card>& a, const QList<Card>& b);
bool sameContent(const QHash<QString, QList<Card>>& a, const QHash<QString, QList<Card>>& b);

} // namespace vantle
