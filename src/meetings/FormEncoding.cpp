/*
 * Joins name and value pairs into one form body or query string, in the order given.
 */
#include "FormEncoding.h"

#include <QUrl>

namespace vantle {

namespace {
QByteArray component(const QString& text) { return QUrl::toPercentEncoding(text, "!$'()*,:@/?"); }
} // namespace

QByteArray formEncoded(const FormFields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        // False only for the first field, since each field adds at least "=".
        if (!out.isEmpty())
            out += '&';
        out += component(name) + '=' + component(value);
    }
    return out;
}

} // namespace vantle
