#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace vantle {

// Generic-password items addressed by service and account. Every operation is
// asynchronous (co_await it; the keyring answers over D-Bus and may show an
// unlock prompt) and answers with a status number; the numbers are the ones the account texts show ("Keychain
// error (OSStatus -25300)…"), so they keep the values the rest of the program
// was designed around.
class Keychain {
public:
    enum Status : qint32 {
        Success = 0,
        ItemNotFound = -25300,
        // Never produced by the Secret Service; kept for the fallbacks that
        // test doubles exercise.
        MissingEntitlement = -34018,
        NotAvailable = -25291, // no Secret Service on the session bus
        AuthFailed = -25293,   // the keyring stayed locked
        UserCanceled = -128,   // the user dismissed the unlock prompt
        Unimplemented = -4,
        InternalError = -2070,
    };

    struct ReadResult {
        qint32 status = ItemNotFound;
        QByteArray data;
    };

    virtual ~Keychain() = default;

    virtual QCoro::Task<ReadResult> read(QString service, QString account) = 0;
    // Stores `data`, replacing an existing item in place: a failed write
    // leaves the earlier item as it was.
    virtual QCoro::Task<qint32> write(QString service, QString account, QByteArray data) = 0;
    // Success, or ItemNotFound when there was nothing to delete.
    virtual QCoro::Task<qint32> remove(QString service, QString account) = 0;

    // The session's Secret Service (no plaintext fallback).
    static Keychain& system();

    // The Secret Service has one keyring where the original platform has two
    // (a data-protection keychain and an older file-based one). Items of the
    // older one live under the service name with ".legacy" appended, so the
    // one-time moves between the two keep their meaning.
    static QString legacyService(const QString& service) { return service + QStringLiteral(".legacy"); }
};

} // namespace vantle
