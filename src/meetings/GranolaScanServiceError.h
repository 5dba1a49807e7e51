#pragma once

#include "platform/Error.h"

namespace vantle {

// A scan the hosted service refused or answered in a form we cannot read.
// The description is the text the user sees.
class GranolaScanServiceError : public Error {
public:
    enum class Kind { backend, invalidResponse };

    // The service's own message (or our fallback text).
    static GranolaScanServiceError backend(const QString& message);
    static GranolaScanServiceError invalidResponse();

    Kind kind() const { return m_kind; }

private:
    GranolaScanServiceError(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}

    Kind m_kind;
};

} // namespace vantle
