/*
 * Chooses the screen's card from two flags, and builds or masks the connector URL around the
 * shared kTokenQuery marker.
 */
#include "ClaudeChatSetupState.h"

#include <QUrl>

#include <algorithm>

namespace vantle {

ClaudeChatSetupState::Card ClaudeChatSetupState::card(bool signedIn, bool cloudAccessEnabled) {
    if (!signedIn)
        return Card::signedOut;
    return cloudAccessEnabled ? Card::ready : Card::needsCloudAccess;
}

QString ClaudeChatSetupState::connectorURL(const QString& serviceURL, const std::optional<QString>& apiToken) {
    if (!apiToken)
        return {};
    return serviceURL + QLatin1String(kTokenQuery) + QString::fromLatin1(QUrl::toPercentEncoding(*apiToken));
}

QString ClaudeChatSetupState::maskedURL(const QString& url) {
    const qsizetype query = url.indexOf(QLatin1String(kTokenQuery));
    if (query < 0)
        return url;
    // The marker has 15 characters: found at 10, the token starts at 25 and 25 characters stay;
    // found at 40, the limit of 30 applies.
    const qsizetype token = query + qsizetype(qstrlen(kTokenQuery));
    return url.left(std::min<qsizetype>(kShownLength, token)) + QString(kMaskLength, QLatin1Char('*'));
}

} // namespace vantle
