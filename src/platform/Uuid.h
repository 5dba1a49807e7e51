#pragma once

#include <QString>

namespace vantle {

// A new random UUID as upper-case text without braces, the form of every id
// this program makes ("3F2504E0-4F89-11D3-9A0C-0305E82C3301").
QString newUuidString();

} // namespace vantle
