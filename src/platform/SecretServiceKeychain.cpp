#include "SecretServiceKeychain.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>

namespace vantle {

namespace {
qint32 statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError: return Keychain::Success;
    case QKeychain::EntryNotFound: return Keychain::ItemNotFound;
    case QKeychain::AccessDeniedByUser: return Keychain::UserCanceled;
    case QKeychain::AccessDenied: return Keychain::AuthFailed;
    case QKeychain::NoBackendAvailable: return Keychain::NotAvailable;
    case QKeychain::NotImplemented: return Keychain::Unimplemented;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError: break;
    }
    return Keychain::InternalError;
}

// Starts `job` and waits for it. Jobs are not auto-deleted so the result can
// be read after `finished`. Not a QEventLoop: a quit requested meanwhile ends
// every running event loop, which would return before the job ends and pass
// it off as a success.
void run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    job.start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}
} // namespace

Keychain::ReadResult SecretServiceKeychain::read(const QString& service, const QString& account) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    run(job);
    ReadResult result;
    result.status = statusOf(job.error());
    if (result.status == Success)
        result.data = job.binaryData();
    return result;
}

qint32 SecretServiceKeychain::write(const QString& service, const QString& account, const QByteArray& data) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setBinaryData(data);
    run(job);
    return statusOf(job.error());
}

qint32 SecretServiceKeychain::remove(const QString& service, const QString& account) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(account);
    run(job);
    return statusOf(job.error());
}

Keychain& Keychain::system() {
    static SecretServiceKeychain instance;
    return instance;
}

} // namespace vantle
