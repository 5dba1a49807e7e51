/*
 * Exercises the bearer token of the local MCP server through its whole life: generation, storage
 * in a file, reloading, and use by a running server. Most tests put chosen bytes in the token
 * file, call loadOrCreateToken, then compare the returned string with the file's bytes and mode.
 * They share one token path, so a test about creating the file needs to start without one. The
 * last test sends HTTP requests to show that the stored token decides who is let in.
 */
#include "McpTestClient.h"

#include "mcp/MCPAuthToken.h"
#include "platform/AppPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vantle;

namespace {

// QFile creates no folders, so the data folder must exist by now. A failed open returns from this
// helper but does not stop the calling test.
void writeTokenFile(const QByteArray& content) {
    QFile file(MCPAuthToken::tokenFileURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened looks the same as an empty one, so existence is shown by comparing
// with non-empty bytes.
QByteArray readTokenFile() {
    QFile file(MCPAuthToken::tokenFileURL());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mask drops the file type: a regular file's 0100600 becomes 0600. A failed stat gives 0,
// which no test here expects.
mode_t fileMode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// 32 bytes are 256 bits: 42 characters of six bits carry 252, and a 43rd carries the last four.
bool isGeneratedToken(const QString& token) {
    static const QRegularExpression form("^[A-Za-z0-9_-]{43}$");
    return form.match(token).hasMatch();
}

TEST(MCPAuthTokenTest, FileLivesInTheDataFolder) {
    EXPECT_EQ(MCPAuthToken::tokenFileURL(), AppPaths::dataDir() + "/mcp.token");
}

TEST(MCPAuthTokenTest, GeneratedTokensAreUnpaddedBase64Url) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = MCPAuthToken::generateToken();
        ASSERT_TRUE(isGeneratedToken(token)) << token.toStdString();
        seen.insert(token);
        // 43 characters carry exactly the 32 random bytes.
        EXPECT_EQ(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
    }
    // A repeated token would merge in the set and leave fewer than 200.
    EXPECT_EQ(seen.size(), 200);
}

TEST(MCPAuthTokenTest, StoredTokenIsReturnedTrimmedAndLeftAlone) {
    struct Case {
        QByteArray content;
        QString token;
    };
    // Outer whitespace goes, inner whitespace stays. The last case is five bytes but three
    // characters, so decoding it as Latin-1 would fail.
    const Case cases[] = {
        {"  abc\n", "abc"},
        {"with inner space", "with inner space"},
        {"\t\r\nx y\t\n\n", "x y"},
        {"\xc3\xa9t\xc3\xa9", QStringLiteral("\u00e9t\u00e9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        writeTokenFile(c.content);
        EXPECT_EQ(MCPAuthToken::loadOrCreateToken(), c.token);
        EXPECT_EQ(readTokenFile(), c.content);
    }
}

TEST(MCPAuthTokenTest, UnusableFileIsReplacedWithANewToken) {
    // Empty, empty once trimmed, and not valid UTF-8, since 0xff never occurs in it.
    for (const QByteArray& content : {QByteArray(), QByteArray(" \n\t\r\n"), QByteArray("ab\xff\xfe")}) {
        SCOPED_TRACE(content.toHex().toStdString());
        writeTokenFile(content);
        ::chmod(QFile::encodeName(MCPAuthToken::tokenFileURL()).constData(), 0644);
        const QString token = MCPAuthToken::loadOrCreateToken();
        EXPECT_TRUE(isGeneratedToken(token));
        EXPECT_EQ(readTokenFile(), token.toUtf8());
        // The file was widened to 0644 above, so keeping the old mode would fail here.
        EXPECT_EQ(fileMode(MCPAuthToken::tokenFileURL()), 0600u);
        EXPECT_EQ(MCPAuthToken::loadOrCreateToken(), token);
    }
}

TEST(MCPAuthTokenTest, NewFileIsPrivateFromTheStart) {
    // A permissive umask must not widen the file: it is created 0600.
    const mode_t previous = ::umask(0);
    // The umask belongs to the whole process, so it is restored before anything else runs.
    const QString token = MCPAuthToken::loadOrCreateToken();
    ::umask(previous);
    EXPECT_TRUE(isGeneratedToken(token));
    EXPECT_EQ(readTokenFile(), token.toUtf8()); // no trailing newline
    EXPECT_EQ(fileMode(MCPAuthToken::tokenFileURL()), 0600u);
    EXPECT_EQ(fileMode(AppPaths::dataDir()), 0700u);
    EXPECT_EQ(MCPAuthToken::loadOrCreateToken(), token);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(AppPaths::dataDir()).entryList(QDir::Files), QStringList{"mcp.token"});
}

TEST(MCPAuthTokenTest, UnwritableFolderStillGivesAWorkingToken) {
    // The data folder's parent is a plain file, so the folder cannot exist.
    const QString blocker = test::sandboxRoot() + "/blocker";
    QFile(blocker).open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + "/data"));

    testing::internal::CaptureStdout();
    const QString first = MCPAuthToken::loadOrCreateToken();
    const QString second = MCPAuthToken::loadOrCreateToken();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(isGeneratedToken(first));
    EXPECT_TRUE(isGeneratedToken(second));
    // Nothing could be stored, so the second call cannot find the first token.
    EXPECT_NE(first, second);
    // The secret itself never reaches the log.
    EXPECT_EQ(printed.find(first.toStdString()), std::string::npos) << printed;
    EXPECT_EQ(printed.find(second.toStdString()), std::string::npos) << printed;
    const QStringList lines = QString::fromStdString(printed).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << printed;
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith("[MCPAuthToken] persistence failed: ")) << printed;
        EXPECT_TRUE(line.endsWith(". Token will not survive app restart.")) << printed;
    }
}

TEST(MCPAuthTokenTest, ServerWithoutATokenUsesTheStoredOne) {
    writeTokenFile("stored-token\n");
    LocalMCPServer server(std::make_unique<MCPToolHandler>(nullptr, nullptr), 0);
    EXPECT_EQ(server.authToken(), "stored-token");
    server.start();
    const quint16 port = server.actualPort();
    const QByteArray body = R"({"id":1,"method":"tools/list"})";
    EXPECT_EQ(test::exchange(port, test::httpRequest("POST", "/mcp",
                                                     {test::hostHeader(port),
                                                      "Authorization: Bearer stored-token"},
                                                     body))
                  .status,
              200);
    // rpcRequest sends kToken, which differs from the stored token, hence 401.
    EXPECT_EQ(test::exchange(port, test::rpcRequest(port, body)).status, 401);
}

} // namespace
