/*
 * Answers whether the system reports the network as disconnected, loading Qt's network information
 * backend on first need, unless a test source is set.
 */
#include "Connectivity.h"

#include <QNetworkInformation>

namespace vantle {

namespace {
std::function<bool()>& testSource() {
    static std::function<bool()> source;
    return source;
}
} // namespace

bool Connectivity::isOffline() {
    // A set source answers alone, so the backend is not even loaded.
    if (const std::function<bool()>& source = testSource())
        return source();
    static bool triedToLoad = false;
    if (!QNetworkInformation::instance() && !triedToLoad) {
        // Set before loading, so a failed load is not repeated at each call.
        triedToLoad = true;
        QNetworkInformation::loadBackendByName(u"networkmanager");
    }
    const QNetworkInformation* information = QNetworkInformation::instance();
    return information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

void Connectivity::setSourceForTesting(std::function<bool()> source) { testSource() = std::move(source); }

} // namespace vantle
