/*
 * Supplies the bearer token from a file in the data folder and makes a new one when nothing usable
 * is stored. loadOrCreateToken() drives the steps: read, then generate, then persist. A failed
 * read counts as no token, and a failed write is thrown as Error by persistToken() and only logged
 * by loadOrCreateToken().
 */
#include "MCPAuthToken.h"

#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/SafeFileWriter.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantle::MCPAuthToken {

namespace {

QString systemError(const QString& what, const QString& path, int error) {
    return what + " " + path + ": " + QString::fromLocal8Bit(std::strerror(error));
}

// The stored token, or an empty string when the file is missing, unreadable,
// not UTF-8 or blank.
QString readStoredToken() {
    QFile file(tokenFileURL());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A read that fails midway may already have returned some bytes, and a cut-off token must not
    // be used.
    if (file.error() != QFileDevice::NoError)
        return {};
    const std::optional<QString> text = text::strictUtf8(bytes, text::InitialBom::keep);
    return text ? text::trimmed(*text) : QString();
}

} // namespace

QString tokenFileURL() { return AppPaths::dataDir() + "/mcp.token"; }

void persistToken(const QString& token) {
    const QString path = tokenFileURL();
    const QString folder = QFileInfo(path).absolutePath();
    if (!AppPaths::ensureDir(folder, 0700))
        throw Error(systemError("Couldn't create the folder", folder, errno));

    // The temporary file is new (O_EXCL) and 0600 from the start, so the
    // token is never readable by others.
    try {
        SafeFileWriter::replace(path, token.toUtf8(), 0600);
    } catch (const SafeFileWriter::Failure& failure) {
        // Tells a file that could not be created from one that failed at a later step, so the
        // message names the right one.
        const bool creating = failure.step() == SafeFileWriter::Failure::Step::create;
        throw Error(systemError(creating ? "Couldn't create" : "Couldn't write", path, failure.systemError()));
    }
}

QString generateToken() {
    unsigned char bytes[32];
    // RAND_bytes reports success only as 1; both 0 and -1 are failures.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("[MCPAuthToken] secure random source failed\n", stderr);
        std::abort();
    }
    // The explicit size matters: random data may hold zero bytes, which would otherwise end the
    // array early.
    const QByteArray raw(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString loadOrCreateToken() {
    const QString stored = readStoredToken();
    if (!stored.isEmpty())
        return stored;
    const QString token = generateToken();
    // A token that cannot be stored is still returned.
    try {
        persistToken(token);
    } catch (const Error& error) {
        Log::info("[MCPAuthToken] persistence failed: " + error.description() +
                  ". Token will not survive app restart.");
    }
    return token;
}

} // namespace vantle::MCPAuthToken
