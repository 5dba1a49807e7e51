/*
 * Builds the errors by which connecting Granola and refreshing its token fail. Each factory fixes
 * the kind and the text shown to the user; the three that take a detail append it to that text and
 * also keep it alone, so detail() returns it without the prefix. The other two leave the detail
 * empty.
 */
#include "GranolaAuthError.h"

namespace vantle {

GranolaAuthError::GranolaAuthError(Kind kind, QString description, QString detail)
    : Error(std::move(description)), m_kind(kind), m_detail(std::move(detail)) {}

GranolaAuthError GranolaAuthError::registrationFailed(const QString& detail) {
    return {Kind::registrationFailed, QStringLiteral("Granola client registration failed: ") + detail, detail};
}

GranolaAuthError GranolaAuthError::tokenExchangeFailed(const QString& detail) {
    return {Kind::tokenExchangeFailed, QStringLiteral("Token exchange failed: ") + detail, detail};
}

GranolaAuthError GranolaAuthError::refreshFailed(const QString& detail) {
    return {Kind::refreshFailed, QStringLiteral("Token refresh failed: ") + detail, detail};
}

GranolaAuthError GranolaAuthError::notConnected() {
    return {Kind::notConnected, QStringLiteral("Granola not connected. Open Profile → Granola to connect."), {}};
}

GranolaAuthError GranolaAuthError::oauthCancelled() {
    return {Kind::oauthCancelled, QStringLiteral("Granola connection cancelled."), {}};
}

} // namespace vantle
