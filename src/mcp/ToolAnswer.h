#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace vantle::ToolAnswer {

// The whole HTTP response to a tools/call whose tool returned `result`: the
// JSON-RPC reply whose one text item is the result's compact JSON text.
// The same bytes as building that reply as an object and serialising it,
// but the result's text is escaped once, straight into a response of its
// final size: a note of megabytes is not copied and escaped four times over.
QByteArray response(const QJsonValue& id, const QJsonObject& result);

} // namespace vantle::ToolAnswer
