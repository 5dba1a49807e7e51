#pragma once

#include <QtGlobal>

namespace vantle {

// The two appearances every adaptive colour has a value for.
enum class ColorScheme : quint8 { light, dark };

} // namespace vantle
