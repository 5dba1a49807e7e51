#pragma once

#include <QCoroTask>
#include <QString>

namespace vantle {

// The reply of a share create or update.
struct AnonShareResponse {
    QString shareToken;  // names the public page
    QString manageToken; // only the sharer holds it; update and delete need it
    QString url;         // the page's address as the service states it

    friend bool operator==(const AnonShareResponse&, const AnonShareResponse&) = default;
};

// The three anonymous share operations of the hosted service. APIClient is
// the program's one implementation; tests of the share service put their own
// in its place. Each throws what the client throws.
class AnonShareAPI {
public:
    virtual ~AnonShareAPI() = default;
    virtual QCoro::Task<AnonShareResponse> createAnonShare(QString content) = 0;
    virtual QCoro::Task<AnonShareResponse> updateAnonShare(QString content, QString manageToken) = 0;
    virtual QCoro::Task<void> deleteAnonShare(QString manageToken) = 0;
};

} // namespace vantle
