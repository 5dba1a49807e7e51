#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace vantle {

using FormFields = QList<std::pair<QString, QString>>;

// "name=value&name=value" with each name and value percent-encoded so that a
// value holding "&", "=", "+", ";", "%", "#" or a blank comes back unchanged from a
// form or query decoder. Letters, digits, "-._~" and the harmless marks
// "!$'()*,:@/?" stay as they are, so a redirect address stays readable.
QByteArray formEncoded(const FormFields& fields);

} // namespace vantle
