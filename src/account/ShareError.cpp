/*
 * Turns a share failure into an error whose description names the case, keeping the kind, status
 * and message beside it for callers to test.
 */
#include "ShareError.h"

namespace vantle {

namespace {
QString caseName(ShareError::Kind kind, int status, const QString& message) {
    switch (kind) {
    case ShareError::Kind::serverError:
        // The message goes in last, so a "%1" inside it stays as it is; 500 and "busy" give
        // "serverError(500, busy)".
        return QStringLiteral("serverError(%1, %2)").arg(status).arg(message);
    case ShareError::Kind::offline:
        return QStringLiteral("offline");
    case ShareError::Kind::tooLarge:
        return QStringLiteral("tooLarge");
    case ShareError::Kind::rateLimited:
        return QStringLiteral("rateLimited");
    case ShareError::Kind::staleManageToken:
        return QStringLiteral("staleManageToken");
    case ShareError::Kind::notShared:
        return QStringLiteral("notShared");
    case ShareError::Kind::contentUnreadable:
        return QStringLiteral("contentUnreadable");
    }
    return {};
}
} // namespace

// The Error base is built first, so the description is made before the message is moved into its
// member.
ShareError::ShareError(Kind kind, int status, QString message)
    : Error(caseName(kind, status, message)), m_kind(kind), m_status(status), m_message(std::move(message)) {}

ShareError ShareError::serverError(int status, QString message) {
    return ShareError(Kind::serverError, status, std::move(message));
}

} // namespace vantle
