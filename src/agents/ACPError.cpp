/*
 * Named factories turn one string into an error: the bare string becomes the payload, while the
 * description shown to the user puts a lead-in before it, except for agent errors, whose text
 * stands as it came.
 */
#include "ACPError.h"

namespace vantle {

ACPError::ACPError(Kind kind, QString payload, QString description)
    : Error(std::move(description)), m_kind(kind), m_payload(std::move(payload)) {}

ACPError ACPError::processFailedToStart(const QString& systemMessage) {
    return ACPError(Kind::processFailedToStart, systemMessage,
                    QStringLiteral("Could not start the ACP adapter: ") + systemMessage);
}

ACPError ACPError::malformedReply(const QString& detail) {
    return ACPError(Kind::malformedReply, detail, QStringLiteral("Unexpected ACP reply: ") + detail);
}

ACPError ACPError::agentError(const QString& message) {
    return ACPError(Kind::agentError, message, message);
}

} // namespace vantle
