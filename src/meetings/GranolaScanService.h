#pragma once

#include "GranolaMeetingArtifact.h"

#include "model/Card.h"
#include "platform/Defaults.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vantle {

class GranolaAuth;

// What one scan brought: suggested cards for the column, and the meetings
// from which transcript files are written, both in reply order.
struct GranolaScanResult {
    QList<Card> cards;
    QList<GranolaMeetingArtifact> meetings;
};

// The client of the hosted meeting scan: sends the Granola access token, the
// number of days to look back and the meetings already dealt with, and reads
// the suggested cards and meetings of the answer.
class GranolaScanService {
public:
    static QString displayNameDefaultsKey() { return QStringLiteral("granolaDisplayName"); }

    // With the shared authorizer and the standard defaults.
    static QCoro::Task<GranolaScanResult> scan(int days, QString columnId, QPointer<QObject> cancelWith = {});
    // Records the meetings dealt with in the scanned-meeting ledger before
    // it returns, unless the stored token is no longer the one it sent. Throws the token's errors unchanged, GranolaAuthError
    // (notConnected) for a 401, MeetingTransportError when no answer came,
    // and GranolaScanServiceError for a refusal or an unreadable answer.
    // Destroying `cancelWith`, when given, ends the scan at once with a
    // cancelled MeetingTransportError.
    static QCoro::Task<GranolaScanResult> scan(int days, QString columnId, GranolaAuth& auth, Defaults& defaults,
                                               QPointer<QObject> cancelWith = {});
};

} // namespace vantle
