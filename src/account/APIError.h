#pragma once

#include "platform/Error.h"

namespace vantle {

// A failure of the hosted web API that reaches the user: its description is
// the text shown.
class APIError : public Error {
public:
    enum class Kind { serverError, unauthorized, decodingError };

    // Any status other than 2xx and 401, or an answer that was not HTTP
    // (status 0); the description is the server's own message.
    static APIError serverError(int status, QString message);
    static APIError unauthorized();
    static APIError decodingError();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QString message() const { return m_message; }

    friend bool operator==(const APIError& a, const APIError& b) {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_message == b.m_message;
    }

private:
    APIError(Kind kind, int status, QString message, QString description);

    Kind m_kind;
    int m_status;
    QString m_message;
};

} // namespace vantle
