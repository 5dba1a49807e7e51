#pragma once

#include "platform/Error.h"

#include <QNetworkReply>

namespace vantle {

// A request of the meeting import (to Granola's OAuth server or to the scan
// service) that got no answer. The description is the network layer's text.
class MeetingTransportError : public Error {
public:
    // The failures the import words differently for the user.
    enum class Kind { notConnectedToInternet, cannotFindHost, cannotConnectToHost, timedOut, connectionLost, other };

    MeetingTransportError(QNetworkReply::NetworkError code, QString description)
        : Error(std::move(description)), m_code(code) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    Kind kind() const;

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace vantle
