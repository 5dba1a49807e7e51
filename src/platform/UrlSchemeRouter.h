#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace vantle {

// Where incoming URLs of the program's own scheme go: today only to the
// waiting browser sign-in. A URL is never written to a log (a sign-in
// callback carries tokens).
class UrlSchemeRouter {
public:
    // Hands `url` to the waiting sign-in; returns whether it was taken.
    static bool route(const QUrl& url);
    // The URLs of the program's scheme among launch arguments, in order.
    static QList<QUrl> urlsIn(const QStringList& arguments);
};

} // namespace vantle
