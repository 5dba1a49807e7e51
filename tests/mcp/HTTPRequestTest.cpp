/*
 * Sends hand-built bytes to a local server over raw connections and checks where a request is
 * taken to start and end: by its length header, its blank line, the size limit, the time-out or
 * the peer's own close. Tests on the fixture build bytes for the current port, pass them whole or
 * in pieces to a client helper, and judge the reply by its status, its JSON and the number of
 * status lines in it. The request bytes hold the port, so a test that restarts the server has to
 * build them after the restart. The length parser is also called directly, without a server.
 */
#include "McpTestClient.h"

#include "mcp/HTTPRequestReader.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>
#include <sys/socket.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// JSON-RPC failures travel on HTTP 200, so the status alone would not tell this reply from a
// successful one. In a body that has no error object the missing members read as 0, which gives
// false rather than a crash.
bool isParseError(const RawResponse& response) {
    return response.status == 200 &&
           response.json().value("error").toObject().value("code").toInt() == -32700;
}

// Each test gets a server of its own, started with default limits. Tests that need other limits
// drop that server and call start again.
class HTTPRequestTest : public ::testing::Test {
protected:
    // The port is read anew on each start because the tests put it in the Host line. Reset the old
    // server before calling this again: the assignment would otherwise start the new one while the
    // old one still runs.
    void start(LocalMCPServer::Limits limits = {}) {
        server = startServer(limits);
        port = server->actualPort();
    }
    void SetUp() override { start(); }

    // An authorised POST whose length headers are only the given ones.
    QByteArray postWith(const QList<QByteArray>& extraHeaders, const QByteArray& body) const {
        // Without the right Host line and the token the server would refuse with 403 or 401, and a
        // case would say nothing about how its length is read.
        QList<QByteArray> headers{hostHeader(port), bearerHeader()};
        headers += extraHeaders;
        return httpRequest("POST", "/mcp", headers) + body;
    }

    std::unique_ptr<LocalMCPServer> server;
    quint16 port = 0;
};

TEST_F(HTTPRequestTest, OneByteAtATimeIsAnsweredOnce) {
    // Cutting the request into single bytes puts a read boundary at every possible place: inside
    // the request line, between CR and LF, and within the body.
    const QByteArray request = rpcRequest(port, kList);
    QList<QByteArray> pieces;
    for (char byte : request)
        pieces.append(QByteArray(1, byte));
    const RawResponse response = exchangePieces(port, pieces, 1, 10000);
    EXPECT_TRUE(response.closedByServer);
    EXPECT_TRUE(isToolList(response));
    // The count is taken over all the bytes received, so a second reply on the same connection
    // would make it 2 even though the first one parses well.
    EXPECT_EQ(response.raw.count("HTTP/1.1 "), 1);
}

TEST_F(HTTPRequestTest, ContentLengthVariants) {
    struct Case {
        const char* name;
        QList<QByteArray> headers;
        QByteArray body;
        bool answersTheCall; // otherwise the body read is empty: a parse error
    };
    const QByteArray length = QByteArray::number(kList.size());
    // A value that cannot be read as a number counts as 0, so the body is empty and fails as JSON:
    // "12x" gives 0, not 12. In the "later header wins" row, taking the first header would leave 3
    // bytes of kList, also a parse error. A blank before the colon makes the name a different one,
    // so that row behaves as if no length had been sent.
    const Case cases[] = {
        {"exact", {"Content-Length: " + length}, kList, true},
        {"lower-case name", {"content-length: " + length}, kList, true},
        {"blanks and tabs around the value", {"Content-Length:\t " + length + " \t"}, kList, true},
        {"plus sign", {"Content-Length: +" + length}, kList, true},
        {"extra bytes after the body are ignored",
         {"Content-Length: " + length},
         kList + "GET /mcp HTTP/1.1\r\n\r\n",
         true},
        {"later header wins", {"Content-Length: 3", "Content-Length: " + length}, kList, true},
        {"not a number", {"Content-Length: abc"}, kList, false},
        {"digits then text", {"Content-Length: 12x"}, kList, false},
        {"empty", {"Content-Length:"}, kList, false},
        {"sign alone", {"Content-Length: -"}, kList, false},
        {"beyond 64 bits", {"Content-Length: 9223372036854775808"}, kList, false},
        {"far beyond 64 bits", {"Content-Length: 99999999999999999999999"}, kList, false},
        {"negative", {"Content-Length: -5"}, kList, false},
        {"most negative", {"Content-Length: -9223372036854775808"}, kList, false},
        {"blank before the colon", {"Content-Length : " + length}, kList, false},
        {"no Content-Length", {"X-Length: " + length}, kList, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = exchange(port, postWith(c.headers, c.body));
        // The close matters for the rows with a refused length too: their body bytes are left
        // over, and must neither hold the connection open nor be read as another request.
        EXPECT_TRUE(response.closedByServer);
        EXPECT_EQ(response.raw.count("HTTP/1.1 "), 1);
        if (c.answersTheCall)
            EXPECT_TRUE(isToolList(response)) << response.raw.left(200).toStdString();
        else
            EXPECT_TRUE(isParseError(response)) << response.raw.left(200).toStdString();
    }
}

// A body in a transfer coding is not taken for a broken JSON body: the
// request is answered 501 at once, whatever follows its head, and the
// connection ends cleanly. "identity" is no coding at all.
TEST_F(HTTPRequestTest, ATransferCodedBodyIsAnsweredNotImplemented) {
    // A chunk is its size in hexadecimal, CR LF, the data and CR LF; a chunk of size 0 ends the
    // body. A body of 46 bytes would be announced as "2e".
    const QByteArray chunked = QByteArray::number(kList.size(), 16) + "\r\n" + kList + "\r\n0\r\n\r\n";
    struct Case {
        const char* name;
        QList<QByteArray> headers;
        QByteArray body;
        int status;
    };
    // The coding decides before the length does: the second row has a Content-Length that is right
    // for the coded bytes and still gets 501. The row announcing 100000 bytes would run into the
    // time-out if the server waited for them.
    const Case cases[] = {
        {"chunked", {"Transfer-Encoding: chunked"}, chunked, 501},
        {"chunked with a Content-Length too",
         {"Transfer-Encoding: chunked", "Content-Length: " + QByteArray::number(chunked.size())},
         chunked,
         501},
        {"gzip, chunked, lower case", {"transfer-encoding: gzip, chunked"}, chunked, 501},
        {"chunked, body still to come", {"Transfer-Encoding: chunked"}, {}, 501},
        // The coded body's end is not where the Content-Length says.
        {"chunked, a Content-Length beyond what comes", {"Transfer-Encoding: chunked", "Content-Length: 100000"},
         chunked, 501},
        {"identity",
         {"Transfer-Encoding: identity", "Content-Length: " + QByteArray::number(kList.size())},
         kList,
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = exchange(port, postWith(c.headers, c.body));
        EXPECT_TRUE(response.closedByServer);
        EXPECT_EQ(response.status, c.status) << response.raw.left(200).toStdString();
        // The refusal is a plain object whose "error" is a string, unlike the JSON-RPC errors,
        // where "error" is an object with a code.
        if (c.status == 501) {
            EXPECT_EQ(response.statusLine, "HTTP/1.1 501 Not Implemented");
            EXPECT_EQ(response.json().value("error"),
                      "Transfer-Encoding is not supported; send the body with a Content-Length");
        } else {
            EXPECT_TRUE(isToolList(response));
        }
    }
}

// The parser has no separate failure value: unreadable text gives 0, the same as a true zero.
// Negative numbers come through as they are, so it is the caller that has to treat them as an
// empty body.
TEST(HTTPRequestReaderTest, ReadsContentLengthWithinSigned64Bits) {
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"9223372036854775807"), 9223372036854775807);
    // The limit is taken from numeric_limits because C++ has no negative literals:
    // 9223372036854775808 would have to fit in a signed 64-bit type before the minus is applied.
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"-9223372036854775808"),
              std::numeric_limits<qint64>::min());
    // One above the largest value gives 0; it is neither clamped to the maximum nor wrapped to a
    // negative number.
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"9223372036854775808"), 0);
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"-0"), 0);
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"007"), 7);
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"1 2"), 0);
    // Unicode classes this character as a digit, so a test with QChar::isDigit would let it pass.
    // Only a check for ASCII digits gives 0 here.
    EXPECT_EQ(HTTPRequestReader::parseContentLength(u"\u0661"), 0); // Arabic-Indic digit one
}

// A complete request of exactly `total` bytes whose body is padded JSON.
QByteArray requestOfSize(quint16 port, qsizetype total) {
    const QByteArray headWithoutLength =
        httpRequest("POST", "/mcp", {hostHeader(port), bearerHeader(), "Content-Length: "});
    // Head: everything but the digits of the length; solve for the body size.
    for (qsizetype digits = 1; digits < 10; ++digits) {
        // The body size depends on how many digits its own length takes, so each digit count is
        // tried until both agree. With a total of 1048576 and 200 other head bytes, 6 digits would
        // leave 1048370, which has 7; 7 digits leave 1048369, which fits.
        const qsizetype bodySize = total - headWithoutLength.size() - digits;
        if (QByteArray::number(bodySize).size() != digits)
            continue;
        QByteArray body = kList;
        // Blanks after a JSON value are allowed, so the padded body is still the same valid call.
        body += QByteArray(bodySize - body.size(), ' ');
        const QByteArray request = httpRequest(
            "POST", "/mcp",
            {hostHeader(port), bearerHeader(), "Content-Length: " + QByteArray::number(bodySize)}, body);
        if (request.size() == total)
            return request;
    }
    // Reached when no size fits, for example when the total is smaller than the head and kList
    // together. The callers assert the size, so an empty result stops them there.
    return {};
}

TEST_F(HTTPRequestTest, LimitCoversTheWholeRequest) {
    // Despite the constant's name, head and body count together. Both requests here have bodies
    // below 1048576 bytes, and the single extra byte of the second turns an answer into a 413.
    const QByteArray atLimit = requestOfSize(port, LocalMCPServer::maxBodyBytes);
    ASSERT_EQ(atLimit.size(), 1'048'576);
    EXPECT_TRUE(isToolList(exchange(port, atLimit)));

    const QByteArray overLimit = requestOfSize(port, LocalMCPServer::maxBodyBytes + 1);
    ASSERT_EQ(overLimit.size(), 1'048'577);
    const RawResponse refused = exchange(port, overLimit);
    EXPECT_TRUE(refused.closedByServer);
    // The whole reply is compared: this refusal has no body and no Content-Length, so its end is
    // marked by the close alone.
    EXPECT_EQ(refused.raw, "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\n\r\n");

    // A head that never ends is refused the same way once past the limit.
    const QByteArray endless = "GET /mcp HTTP/1.1\r\nX-Filler: " + QByteArray(1'100'000, 'a');
    // The filler of 1100000 bytes is past the limit and no line end follows it, so the size has to
    // be checked while the head is still incomplete.
    EXPECT_EQ(exchange(port, endless).status, 413);
}

TEST_F(HTTPRequestTest, IncompleteRequestsGetNoAnswerAndTimeOut) {
    // The first server goes before the next starts, and the cases below are built afterwards
    // because the new server may have another port.
    server.reset();
    start({.requestTimeoutMs = 800, .maxConnections = 64});
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"half a head", "POST /mcp HTTP/1.1\r\n" + hostHeader(port) + "\r\n"},
        {"request line not ended yet", "GET /mcp"},
        {"body shorter than announced", postWith({"Content-Length: 500"}, kList)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const RawResponse response = exchange(port, c.bytes, 5000);
        EXPECT_TRUE(response.closedByServer);
        EXPECT_TRUE(response.raw.isEmpty()) << response.raw.toStdString();
        // The lower bound shows that the server really waited, with 100 ms of slack below its 800
        // ms. The upper one lies well under the client's 5000 ms, so the close cannot be the
        // client giving up.
        EXPECT_GE(timer.elapsed(), 700);
        EXPECT_LT(timer.elapsed(), 3000);
    }
}

// A head that no later byte can mend is answered 400 as soon as the faulty
// line has ended, and the connection closes. The time-out is far beyond the
// wait here, so an answer can only come from the request itself.
TEST_F(HTTPRequestTest, MalformedRequestsAreAnsweredBadRequestAtOnce) {
    server.reset();
    start({.requestTimeoutMs = 600'000});
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
    };
    const QByteArray host = hostHeader(port) + "\r\n";
    // The row with "GARBAGE" shows that a line is judged when it ends, not when the head does.
    // "\xc3" opens a two-byte sequence but a blank follows, and "\xe2\x82" is two bytes of a
    // three-byte one. The good request sent after a faulty line must stay unanswered, which the
    // count of status lines below checks.
    const Case cases[] = {
        {"request line not UTF-8", {"GET /mcp\xff\xfe HTTP/1.1\r\n" + host + "\r\n"}},
        {"request line with a cut UTF-8 sequence, a good request after it",
         {"GET /mcp\xc3 HTTP/1.1\r\n\r\n", rpcRequest(port, kList)}},
        {"request line of one word", {"GET\r\n" + host + "\r\n"}},
        {"one word, the rest of the head never sent", {"GARBAGE\r\n"}},
        {"request line of blanks", {"   \r\n" + host + "\r\n"}},
        {"empty head", {"\r\n\r\n"}},
        {"one word sent a byte at a time", {"P", "O", "S", "T", "\r", "\n"}},
        {"request line of one word, ended by LF alone", {"GET\n" + hostHeader(port) + "\n\n"}},
        {"empty head of LF alone", {"\n\n"}},
        {"header line not UTF-8, lines ended by LF alone", {"POST /mcp HTTP/1.1\n" + hostHeader(port) + "\nX-Name: \xe2\x82\n\n"}},
        {"header line not UTF-8", {"POST /mcp HTTP/1.1\r\n" + host + "X-Name: \xe2\x82\r\n\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = exchangePieces(port, c.pieces, 0, 60000);
        EXPECT_TRUE(response.closedByServer);
        EXPECT_EQ(response.statusLine, "HTTP/1.1 400 Bad Request") << response.raw.left(200).toStdString();
        EXPECT_EQ(response.json(), QJsonObject({{"error", "Bad request"}}));
        EXPECT_EQ(response.header("Content-Length").toInt(), response.body.size());
        EXPECT_EQ(response.raw.count("HTTP/1.1 "), 1);
    }
    // The server goes on serving.
    EXPECT_TRUE(isToolList(exchange(port, rpcRequest(port, kList))));
}

// Lines ended by LF alone are read as lines, as HTTP's robustness rule
// allows, whether all of them or some; the head still ends only at an empty
// line. A long time-out: an answer can only come from the request itself.
TEST_F(HTTPRequestTest, LinesEndedByLineFeedAloneAreRead) {
    server.reset();
    start({.requestTimeoutMs = 600'000});
    // The second end after the length forms the empty line that closes the head. The port is
    // captured by reference and read at the call, after the restart.
    const auto headOf = [&](const char* lineEnd, const QByteArray& length) {
        const QByteArray end(lineEnd);
        return "POST /mcp HTTP/1.1" + end + hostHeader(port) + end + bearerHeader() + end + "Content-Length: " +
               length + end + end;
    };
    const QByteArray length = QByteArray::number(kList.size());
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
    };
    // The chopped calls swap the final line end. With CR LF the head ends in "\r\n\r\n"; dropping
    // 2 bytes and adding "\n" leaves "\r\n\n". With LF alone it ends in "\n\n"; dropping 1 and
    // adding "\r\n" leaves "\n\r\n". The last row parts the two LFs, so the end must be found
    // across reads.
    const Case cases[] = {
        {"every line", {headOf("\n", length) + kList}},
        {"sent a byte at a time", [&] {
             QList<QByteArray> bytes;
             for (const char byte : headOf("\n", length) + kList)
                 bytes.append(QByteArray(1, byte));
             return bytes;
         }()},
        {"the request line only",
         {"POST /mcp HTTP/1.1\n" + hostHeader(port) + "\r\n" + bearerHeader() + "\r\nContent-Length: " + length +
          "\r\n\r\n" + kList}},
        {"the empty line only", {headOf("\r\n", length).chopped(2) + "\n" + kList}},
        {"the empty line of CR LF after lines of LF alone", {headOf("\n", length).chopped(1) + "\r\n" + kList}},
        {"the end split between two reads", {headOf("\n", length).chopped(1), "\n" + kList}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawResponse response = exchangePieces(port, c.pieces, 0, 60000);
        EXPECT_TRUE(response.closedByServer);
        EXPECT_TRUE(isToolList(response)) << response.raw.left(200).toStdString();
        EXPECT_EQ(response.raw.count("HTTP/1.1 "), 1);
    }
    // The health answer, with no body.
    EXPECT_EQ(exchange(port, "GET /mcp HTTP/1.1\n" + hostHeader(port) + "\n\n").status, 200);
}

TEST_F(HTTPRequestTest, PeerThatStopsSendingAfterTheRequestIsAnswered) {
    struct Case {
        const char* name;
        QByteArray request;
        int status; // 0: no answer
    };
    const Case cases[] = {
        {"health", httpRequest("GET", "/mcp", {hostHeader(port)}), 200},
        {"tools/list", rpcRequest(port, kList), 200},
        {"incomplete", "POST /mcp HTTP/1.1\r\n" + hostHeader(port) + "\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client(port);
        ASSERT_TRUE(client.connected);
        client.socket.write(c.request);
        // The bytes must have left Qt's own write buffer first. The shutdown below acts on the
        // bare descriptor, and anything still buffered could no longer be sent. It closes the
        // sending side only, so the reply can still be received.
        ASSERT_TRUE(client.socket.waitForBytesWritten(2000));
        ::shutdown(int(client.socket.socketDescriptor()), SHUT_WR);
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(waitUntil([&] { return client.closed; }));
        // An incomplete request ends with the peer's end, not at the time-out.
        EXPECT_LT(timer.elapsed(), 2000);
        const RawResponse response = parseResponse(client.received, client.closed);
        EXPECT_EQ(response.status, c.status) << client.received.left(100).toStdString();
        // The name is a plain char pointer; without the std::string the comparison would be of
        // addresses, not of text.
        if (c.name == std::string("tools/list")) {
            EXPECT_TRUE(isToolList(response));
        }
    }
}

TEST_F(HTTPRequestTest, SecondRequestOnAConnectionIsNeverRead) {
    // Both requests are complete and valid, so a server that kept the connection for more would
    // answer twice.
    const QByteArray twice = rpcRequest(port, kList) + rpcRequest(port, kList);
    const RawResponse response = exchange(port, twice);
    EXPECT_TRUE(isToolList(response));
    EXPECT_EQ(response.raw.count("HTTP/1.1 "), 1);
}

} // namespace
