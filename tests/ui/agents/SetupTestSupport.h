#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vantle::test {

// Writes `text` to `path`, making its folder, with the given mode.
inline QString writeFileAt(const QString& path, const QByteArray& text, unsigned mode = 0644) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// A stand-in executable: a shell script.
inline QString writeTool(const QString& path, const QByteArray& body = "exit 0\n") {
    return writeFileAt(path, "#!/bin/sh\n" + body, 0755);
}

inline QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A fresh folder inside this test's sandbox.
inline QString freshDir(const QString& name) {
    const QString dir = sandboxRoot() + "/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

} // namespace vantle::test

#include "mcp/LocalMCPServer.h"
#include "mcp/MCPToolHandler.h"
#include "store/BoardStore.h"
#include "ui/components/Appearance.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace vantle::test {

// A board in memory whose local server runs on a free loopback port with a
// known token; or, with `withServer` false, whose server never started.
inline std::unique_ptr<BoardStore> storeWithServer(bool withServer = true, const QString& token = "token-1") {
    BoardStoreServices services;
    services.findClaudeExecutable = [] { return std::nullopt; };
    services.granolaTokenStored = [] { return false; };
    services.makeMCPServer = [token](DatabaseManager& db, FolderManager& folders) {
        return std::make_unique<LocalMCPServer>(std::make_unique<MCPToolHandler>(&db, &folders), 0, token);
    };
    auto store = std::make_unique<BoardStore>(true, services);
    if (withServer)
        store->startMCPServer();
    return store;
}

// Gone, or a zombie left for someone else to reap.
inline bool processEnded(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Saves `widget` as build/screenshots/<screen>-<state>-<dark|light>.png in
// both appearances, leaving the appearance dark. `settle` runs after each
// switch so views can lay themselves out again.
template <typename Settle>
inline void saveScreenshots(QWidget* widget, const QString& screen, const QString& state, Settle settle) {
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        settle();
        const QString path = dir + screen + "-" + state +
                             (scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        const QImage image = widget->grab().toImage();
        if (!image.save(path))
            ADD_FAILURE() << "could not save " << path.toStdString();
    }
    Appearance::shared().setScheme(ColorScheme::dark);
}

} // namespace vantle::test
