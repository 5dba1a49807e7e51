#pragma once

#include "platform/Error.h"

#include <QNetworkReply>

namespace vantle {

// A request that got no answer: the connection failed, was refused, timed
// out or was cancelled. The description is the network layer's own text.
class HttpClientError : public Error {
public:
    HttpClientError(QNetworkReply::NetworkError code, QString description)
        : Error(std::move(description)), m_code(code) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    // The machine has no way to the service at all (no route, no name
    // resolution), as opposed to a service that refused or timed out.
    bool isNotConnected() const;

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace vantle
