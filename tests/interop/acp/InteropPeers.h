#pragma once

#include <QFileInfo>
#include <QString>

namespace vantle::test {

// A file of the npm project beside these tests ("node_modules/...").
inline QString acpPeer(const QString& relativePath) {
    return qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/tests/interop/acp/" + relativePath;
}

// Why a peer is missing, for the failure message.
inline std::string missingPeerHint(const QString& path) {
    return (path + " is missing; run `npm ci` in tests/interop/acp").toStdString();
}

} // namespace vantle::test
