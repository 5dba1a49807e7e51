#include "MeetingTransportError.h"

namespace vantle {

MeetingTransportError::Kind MeetingTransportError::kind() const {
    // A host lookup (or anything else) that fails without a network says
    // little about the host.
    if (m_machineOffline)
        return Kind::notConnectedToInternet;
    switch (m_code) {
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return Kind::notConnectedToInternet;
    case QNetworkReply::HostNotFoundError:
        return Kind::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
        return Kind::cannotConnectToHost;
    // Requests are never aborted by us, so a cancelled one ran out of time.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return Kind::timedOut;
    case QNetworkReply::RemoteHostClosedError:
        return Kind::connectionLost;
    default:
        return Kind::other;
    }
}

} // namespace vantle
