#pragma once

#include "platform/Error.h"

#include <QString>

namespace vantle {

// The failures of an Agent Client Protocol exchange, with the text the user
// sees as the description.
class ACPError : public Error {
public:
    enum class Kind { processFailedToStart, malformedReply, agentError };

    static ACPError processFailedToStart(const QString& systemMessage);
    static ACPError malformedReply(const QString& detail);
    static ACPError agentError(const QString& message);

    Kind kind() const { return m_kind; }
    // The payload: the system message, the detail or the agent's message.
    const QString& payload() const { return m_payload; }

    bool operator==(const ACPError& other) const {
        return m_kind == other.m_kind && m_payload == other.m_payload;
    }

private:
    ACPError(Kind kind, QString payload, QString description);

    Kind m_kind;
    QString m_payload;
};

} // namespace vantle
