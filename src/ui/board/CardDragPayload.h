#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <memory>

namespace vantle {

// What a dragged card carries: its id in the program's own type, plus the
// same id as plain text for other programs. Drops are taken only in the
// program's own type, so text dragged in from another program is never
// taken for a card (and never moved away from its source).
namespace CardDragPayload {

constexpr const char* kMimeType = "application/x-vantle-card-id";

std::unique_ptr<QMimeData> make(const QString& cardId);
// The ids carried, one per line of the program's own type; empty when the
// data is not one of the program's card drags.
QStringList texts(const QMimeData& data);
bool isCardDrag(const QMimeData& data);

} // namespace CardDragPayload

} // namespace vantle
