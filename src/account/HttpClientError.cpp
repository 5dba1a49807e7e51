/*
 * Separates errors that mean the machine is offline from all others; refusals and time-outs fall
 * to the default and give false.
 */
#include "HttpClientError.h"

namespace vantle {

bool HttpClientError::isNotConnected() const {
    switch (m_code) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

} // namespace vantle
