#include "HttpExecutor.h"

#include "HttpClientError.h"

#include "platform/NetworkAccess.h"

namespace vantle {

namespace {
QCoro::Task<HttpResponse> execute(HttpRequest request) {
    // An empty body must not turn a GET into a request with a body.
    std::optional<QByteArray> body;
    if (!request.body.isEmpty())
        body = std::move(request.body);
    NetworkAccess::Answer answer = co_await NetworkAccess::send(request.request, request.method, std::move(body));
    if (answer.isTransportFailure())
        throw HttpClientError(answer.error, answer.errorString);
    co_return HttpResponse{std::move(answer.body), answer.status, std::move(answer.headers), answer.url};
}
} // namespace

HttpExecutor defaultHttpExecutor() { return &execute; }

} // namespace vantle
