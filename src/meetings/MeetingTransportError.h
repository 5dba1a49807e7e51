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

    // `machineOffline`: the system said there was no connection when the
    // request failed; then whatever failed is worded as being offline.
    MeetingTransportError(QNetworkReply::NetworkError code, QString description, bool machineOffline = false)
        : Error(std::move(description)), m_code(code), m_machineOffline(machineOffline) {}

    QNetworkReply::NetworkError code() const { return m_code; }
    bool machineOffline() const { return m_machineOffline; }
    Kind kind() const;

private:
    QNetworkReply::NetworkError m_code;
    bool m_machineOffline;
};

} // namespace vantle
