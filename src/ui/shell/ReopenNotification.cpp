/*
 * Holds the one notification object, built when shared() first runs.
 */
#include "ReopenNotification.h"

namespace vantle {

ReopenNotification& ReopenNotification::shared() {
    static ReopenNotification instance;
    return instance;
}

} // namespace vantle
