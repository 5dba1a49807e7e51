#pragma once

#include "HttpExecutor.h"

#include <QString>

namespace vantle {

// The sync engine's handle on the hosted web service: its base address and
// the function that performs one request. Copies share the executor.
struct SyncHTTPClient {
    QString baseURL;
    HttpExecutor httpClient = defaultHttpExecutor();
};

} // namespace vantle
