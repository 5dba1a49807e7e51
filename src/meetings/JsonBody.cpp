#include "JsonBody.h"

#include "model/DecodeError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantle {

QJsonValue parseJsonBody(const QByteArray& body) {
    // Qt reads only an object or an array at the top; wrapping the body in
    // an array of exactly one element reads a bare string or number too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw DecodeError(QStringLiteral("The data couldn't be read because it isn't valid JSON."));
    return document.array().first();
}

} // namespace vantle
