// Usage: granola_second_launch <socket path> [arguments...]
// Exits 0 when a running instance took the URLs, 1 when this process would
// have become the running instance itself.
#include "platform/SingleInstance.h"
#include "platform/UrlSchemeRouter.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    vantle::SingleInstance instance(arguments.at(1));
    return instance.claim(vantle::UrlSchemeRouter::urlsIn(arguments.mid(2))) ? 1 : 0;
}
