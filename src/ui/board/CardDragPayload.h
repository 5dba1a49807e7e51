#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <memory>

namespace vantle {

// What a dragged card carries: its id in the program's own type, plus the
// same id as plain text for other programs. Columns also take plain text
// dragged in from another program; it names no card, so nothing moves, and
// the drop is a copy, so it never leaves its source.
namespace CardDragPayload {

constexpr const char* kMimeType = "application/x-vantle-card-id";

std::unique_ptr<QMimeData> make(const QString& cardId);
// The ids carried, one per line of the program's own type, else the lines of
// the plain text; empty when the data carries neither.
QStringList texts(const QMimeData& data);
bool isCardDrag(const QMimeData& data);
// A card drag, or plain text from elsewhere.
bool isDroppable(const QMimeData& data);

} // namespace CardDragPayload

} // namespace vantle
