/*
 * Builds the updater and supplies its default way to download: a coroutine that sends one request,
 * throws unless the answer is a 2xx and returns the body.
 */
#include "UpdaterController.h"

#include "HttpExecutor.h"

namespace vantle {

namespace {
// Qt counts this as time without any bytes moving, so a slow but steady download may take longer
// in all.
constexpr int kTimeoutMs = 60 * 1000;

QCoro::Task<QByteArray> fetch(QUrl url) {
    HttpRequest request;
    request.request.setUrl(url);
    request.request.setTransferTimeout(kTimeoutMs);
    // Follows redirects but refuses one that leads from https to http.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
    const HttpResponse response = co_await defaultHttpExecutor()(std::move(request));
    // Must come before the range test, which dereferences the optional.
    if (!response.statusCode)
        throw Error(QStringLiteral("The update server's answer is not HTTP"));
    if (*response.statusCode < 200 || *response.statusCode > 299)
        throw Error(QStringLiteral("The update server answered with status %1").arg(*response.statusCode));
    co_return response.body;
}
} // namespace

UpdaterController::UpdaterController(QObject* parent)
    : UpdaterController(Updater::standardConfiguration(), defaultFetch(), Defaults::standard(), {}, parent) {}

UpdaterController::UpdaterController(Updater::Configuration configuration, Updater::Fetch fetch, Defaults& defaults,
                                     Updater::PageOpener opener, QObject* parent)
    : QObject(parent),
      m_updater(new Updater(std::move(configuration), std::move(fetch), defaults, std::move(opener), this)) {}

Updater::Fetch UpdaterController::defaultFetch() { return &fetch; }

} // namespace vantle
