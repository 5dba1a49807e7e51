/*
 * Pairs each kind with its user text: backend() passes the given message through unchanged,
 * invalidResponse() has a fixed one.
 */
#include "GranolaScanServiceError.h"

namespace vantle {

GranolaScanServiceError GranolaScanServiceError::backend(const QString& message) { return {Kind::backend, message}; }

GranolaScanServiceError GranolaScanServiceError::invalidResponse() {
    return {Kind::invalidResponse, QStringLiteral("The scan service returned an unreadable response.")};
}

} // namespace vantle
