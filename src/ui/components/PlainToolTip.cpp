#include "PlainToolTip.h"

#include <QTextDocument>

namespace vantle {

QString plainToolTip(const QString& text) {
    // The same test the tooltip makes; a text it takes as plain stays as it is.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace vantle
