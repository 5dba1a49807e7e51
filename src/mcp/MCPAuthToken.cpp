#include "MCPAuthToken.h"

#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vantle::MCPAuthToken {

namespace {

QString systemError(const QString& what, const QString& path, int error) {
    return what + " " + path + ": " + QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to `fd`, retrying short writes.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// The stored token, or an empty string when the file is missing, unreadable,
// not UTF-8 or blank.
QString readStoredToken() {
    QFile file(tokenFileURL());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text::trimmed(text);
}

} // namespace

QString tokenFileURL() { return AppPaths::dataDir() + "/mcp.token"; }

void persistToken(const QString& token) {
    const QString path = tokenFileURL();
    const QString folder = QFileInfo(path).absolutePath();
    if (!AppPaths::ensureDir(folder, 0700))
        throw Error(systemError("Couldn't create the folder", folder, errno));

    // A fresh temporary file that nobody else can have opened: O_EXCL with
    // mode 0600 from the start, so the token is never readable by others.
    const QByteArray finalName = QFile::encodeName(path);
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        unsigned char random[6];
        if (RAND_bytes(random, sizeof random) != 1)
            break;
        tempName = finalName + ".tmp-" + QByteArray(reinterpret_cast<const char*>(random), 6).toHex();
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw Error(systemError("Couldn't create", path, errno));

    const bool written = writeAll(fd, token.toUtf8()) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(tempName.constData());
        throw Error(systemError("Couldn't write", path, written ? errno : writeError));
    }
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        const int renameError = errno;
        ::unlink(tempName.constData());
        throw Error(systemError("Couldn't write", path, renameError));
    }
}

QString generateToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("[MCPAuthToken] secure random source failed\n", stderr);
        std::abort();
    }
    const QByteArray raw(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString loadOrCreateToken() {
    const QString stored = readStoredToken();
    if (!stored.isEmpty())
        return stored;
    const QString token = generateToken();
    try {
        persistToken(token);
    } catch (const Error& error) {
        Log::info("[MCPAuthToken] persistence failed: " + error.description() +
                  ". Token will not survive app restart.");
    }
    return token;
}

} // namespace vantle::MCPAuthToken
