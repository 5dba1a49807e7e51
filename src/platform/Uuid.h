#pragma once

#include <QString>

namespace vantle {

// A new random UUID as upper-case text without braces, the form of every id
// this program makes ("3F2504E0-4F89-11D3-9A0C-0305E82C3301").
QString newUuidString();

// A new UUID of version 7 in the same form: the time in milliseconds first,
// then a count within the millisecond, then random bits, so ids made one after
// another in this process sort in the order they were made. Rows inserted
// under such ids go to the end of the id's index instead of all over it.
QString newTimeOrderedUuidString();

} // namespace vantle
