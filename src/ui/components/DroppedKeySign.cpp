/*
 * Calls the replacement sign if one is set, else beeps.
 */
#include "DroppedKeySign.h"

#include <QApplication>

namespace vantle {

namespace {
// A function-local static, created on first use and empty until replaced.
std::function<void()>& replacement() {
    static std::function<void()> sign;
    return sign;
}
} // namespace

void DroppedKeySign::give() {
    if (const std::function<void()>& sign = replacement())
        sign();
    else
        QApplication::beep();
}

void DroppedKeySign::replaceForTesting(std::function<void()> sign) { replacement() = std::move(sign); }

} // namespace vantle
