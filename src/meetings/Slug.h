#pragma once

#include <QString>

namespace vantle {

// The title lower-cased, every run of characters other than a–z and 0–9
// replaced by one "-", and the dashes at both ends removed. May be empty.
QString slugify(const QString& title);

} // namespace vantle
