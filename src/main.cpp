#include "platform/AppPaths.h"
#include "platform/Log.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vantle");
    vantle::Log::info("[vantle] data folder: " + vantle::AppPaths::dataDir());
    return 0;
}
