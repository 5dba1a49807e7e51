#pragma once

#include <QString>

namespace vantle::vaultpath {

// `base` with `component` appended as a path component ("/a/" + "b/c.md" is
// "/a/b/c.md"); no trailing "/".
QString appendingPathComponent(const QString& base, const QString& component);

// The last component of a path, trailing "/" ignored ("/a/Notes/" → "Notes").
QString lastPathComponent(const QString& path);

// Whether `path` is `folder` or lies below it, compared as written with "/"
// separating components ("/a/bc" is not below "/a/b"). False when either is
// empty.
bool isAtOrBelow(const QString& path, const QString& folder);

// The form two folder paths are compared in: absolute, standardised (no ".",
// "..", doubled or trailing "/"), symbolic links resolved as far as the path
// exists, NFC and lower-cased.
QString comparisonForm(const QString& path);

} // namespace vantle::vaultpath
