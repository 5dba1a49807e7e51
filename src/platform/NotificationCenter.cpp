/*
 * Creates the one center on first use and never deletes it.
 */
#include "NotificationCenter.h"

namespace vantle {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

} // namespace vantle
