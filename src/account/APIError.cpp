/*
 * Named factories build each kind of API failure through one private constructor, which hands the
 * user's text to the Error base.
 */
#include "APIError.h"

namespace vantle {

APIError::APIError(Kind kind, int status, QString message, QString description)
    : Error(std::move(description)), m_kind(kind), m_status(status), m_message(std::move(message)) {}

APIError APIError::serverError(int status, QString message) {
    return APIError(Kind::serverError, status, message, message);
}

APIError APIError::unauthorized() {
    // Status stays 0 even for a 401 answer, so callers must test kind(), not status().
    return APIError(Kind::unauthorized, 0, {}, QStringLiteral("Not authorized. Please sign in again."));
}

APIError APIError::decodingError() {
    return APIError(Kind::decodingError, 0, {}, QStringLiteral("Unexpected response from server."));
}

} // namespace vantle
