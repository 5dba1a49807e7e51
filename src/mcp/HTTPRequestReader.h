#pragma once

#include "HTTPRequest.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vantle {

// Assembles one request from the bytes of one connection. The limit bounds
// the whole request (head, blank line and body), not the body alone.
//
// Lines end at LF, with or without a CR before it. The head ends at its
// first empty line and never changes once found, so it is parsed once. A
// request line that is not UTF-8 or has fewer than two words is malformed as
// soon as its line ends, and so is a head that is not UTF-8 once it ends: no
// bytes that follow could mend them.
class HTTPRequestReader {
public:
    static constexpr qsizetype maxBodyBytes = 1'048'576;

    enum class State { Incomplete, Complete, TooLarge, Malformed };

    // Appends received bytes and reports where the request stands. Once
    // Complete, TooLarge or Malformed, further bytes are ignored.
    State append(QByteArrayView bytes);

    State state() const { return m_state; }
    // The request, valid once the state is Complete.
    const HTTPRequest& request() const { return m_request; }

    // Reads a Content-Length value: an optional sign, then digits only, within
    // the 64-bit signed range; anything else reads as 0.
    static qint64 parseContentLength(QStringView text);

private:
    // The line from `start` to the LF at `lineFeed`, without its line end.
    QByteArrayView lineAt(qsizetype start, qsizetype lineFeed) const;
    // The head is the bytes before `headEnd`. False when it is malformed.
    bool parseHead(qsizetype headEnd);
    void checkBody();

    QByteArray m_buffer;
    State m_state = State::Incomplete;
    bool m_headParsed = false;
    // Where the next LF is looked for, and where the line it ends begins.
    qsizetype m_searchFrom = 0;
    qsizetype m_lineStart = 0;
    qsizetype m_bodyStart = 0;
    qint64 m_contentLength = 0;
    HTTPRequest m_request;
};

} // namespace vantle
