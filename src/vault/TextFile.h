#pragma once

#include "platform/Text.h"

#include <QString>

#include <functional>

namespace vantle::textfile {

// A markdown file of a folder read and rewritten as a whole. Failures throw
// vantle::Error with a text that names the file and the system's reason.

// The whole file as UTF-8 text; throws when it cannot be read or is not
// valid UTF-8 (strictly, so a rewrite never writes back a text cut short).
// A rewrite keeps a byte-order mark (as U+FEFF), so it writes it back.
QString read(const QString& path, text::InitialBom bom = text::InitialBom::drop);

// Rewrites the file as `edit` makes its text (a byte-order mark kept), only
// over the version it read: a write by anyone in between, the editor's save
// or another program's, is read again and edited anew, up to `attempts`
// times, then StampedWrite::ChangedMeanwhile is thrown. Returns the text the
// file holds now; an edit that changes nothing writes nothing.
QString rewrite(const QString& path, const std::function<QString(const QString& text)>& edit, int attempts = 5);

} // namespace vantle::textfile
