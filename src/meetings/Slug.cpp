/*
 * Builds the slug in a single pass over the lower-cased code points.
 */
#include "Slug.h"

#include <QList>

namespace vantle {

QString slugify(const QString& title) {
    QString slug;
    bool pendingDash = false;
    for (const char32_t c : title.toLower().toUcs4()) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            // Written only before a later kept character, so no dash leads or trails: "Q3: Plan!"
            // gives "q3-plan".
            if (pendingDash && !slug.isEmpty())
                slug += QLatin1Char('-');
            pendingDash = false;
            slug += QChar(char16_t(c));
        } else {
            pendingDash = true;
        }
    }
    return slug;
}

} // namespace vantle
