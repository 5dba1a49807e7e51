#include "SecretServiceKeychain.h"

#include "BackgroundPool.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QLibrary>
#include <QThreadPool>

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

// Starts `job` and resumes when it has finished; the job is deleted later.
QCoro::Task<qint32> run(QKeychain::Job* job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    // One thread: the job cannot finish between this check and the wait.
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    const qint32 status = statusOf(job->error());
    job->deleteLater();
    co_return status;
}
} // namespace

void SecretServiceKeychain::preloadBackend() {
    // QtKeychain loads the library by this name and version on its first
    // job; loading it is the slow part of that job. A missing library is
    // left for the job to report.
    BackgroundPool::instance()->start([] { QLibrary(QStringLiteral("secret-1"), 0).load(); });
}

QCoro::Task<Keychain::ReadResult> SecretServiceKeychain::read(QString service, QString account) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    ReadResult result;
    auto awaited1 = run(job);
    result.status = co_await awaited1;
    // run() only schedules the job's deletion, so it is still here.
    if (result.status == Success)
        result.data = job->binaryData();
    co_return result;
}

QCoro::Task<qint32> SecretServiceKeychain::write(QString service, QString account, QByteArray data) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    auto awaited2 = run(job);
    co_return co_await awaited2;
}

QCoro::Task<qint32> SecretServiceKeychain::remove(QString service, QString account) {
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    auto awaited3 = run(job);
    co_return co_await awaited3;
}

Keychain& Keychain::system() {
    static SecretServiceKeychain instance;
    return instance;
}

} // namespace vantle
