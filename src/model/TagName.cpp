/*
 * Normalises a tag name by splitting and rejoining it: "  to \n do " becomes "to do".
 */
#include "TagName.h"

#include "platform/Text.h"

namespace vantle {

std::optional<QString> normalizedTagName(const QString& name) {
    const QStringList parts = text::splitOnWhitespace(name);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u' ');
}

} // namespace vantle
