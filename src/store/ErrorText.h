#pragma once

#include <QString>

#include <exception>

namespace vantle {

// The text of a caught error, as toasts and log lines show it.
inline QString describe(const std::exception& error) { return QString::fromUtf8(error.what()); }

} // namespace vantle
