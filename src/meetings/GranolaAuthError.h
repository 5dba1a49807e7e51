#pragma once

#include "platform/Error.h"

namespace vantle {

// Every failure of connecting Granola and of keeping its token fresh. The
// description is the text the set-up pane or a toast shows.
class GranolaAuthError : public Error {
public:
    enum class Kind { registrationFailed, tokenExchangeFailed, refreshFailed, notConnected, oauthCancelled };

    static GranolaAuthError registrationFailed(const QString& detail);
    static GranolaAuthError tokenExchangeFailed(const QString& detail);
    static GranolaAuthError refreshFailed(const QString& detail);
    static GranolaAuthError notConnected();
    static GranolaAuthError oauthCancelled();

    Kind kind() const { return m_kind; }
    // The server's text or our own reason; empty for the cases without one.
    QString detail() const { return m_detail; }

private:
    GranolaAuthError(Kind kind, QString description, QString detail);

    Kind m_kind;
    QString m_detail;
};

} // namespace vantle
