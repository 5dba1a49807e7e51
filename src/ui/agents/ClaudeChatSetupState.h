#pragma once

#include <QString>

#include <optional>

namespace vantle {

// The rules of the Claude chat screen: which card it shows, and the remote
// connector's URL, whole and masked.
class ClaudeChatSetupState {
public:
    enum class Card { signedOut, needsCloudAccess, ready };

    static constexpr int kMaskLength = 12;
    static constexpr int kShownLength = 30;
    static constexpr const char* kTokenQuery = "/api/mcp?token=";

    static Card card(bool signedIn, bool cloudAccessEnabled);

    // The hosted service's address, "/api/mcp?token=" and the API token
    // percent-encoded; empty without a token.
    static QString connectorURL(const QString& serviceURL, const std::optional<QString>& apiToken);
    // The URL's first 30 characters and twelve asterisks, cut sooner where
    // the token would begin, so no character of it shows however short the
    // address; a URL without a token part is shown as it is.
    static QString maskedURL(const QString& url);
    static QString displayedURL(const QString& url, bool showToken) { return showToken ? url : maskedURL(url); }
};

} // namespace vantle
