#pragma once

#include "HTTPRequest.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vantle {

// Assembles one request from the bytes of one connection. The limit bounds
// the whole request (head, blank line and body), not the body alone.
//
// The head ends at the first CR LF CR LF and never changes once found, so it
// is parsed once. A request line that is not UTF-8 or has fewer than two
// words is malformed as soon as its line ends, and so is a head that is not
// UTF-8 once it ends: no bytes that follow could mend them.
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
    void checkRequestLine();
    // False when the head is malformed.
    bool parseHead();
    void checkBody();

    QByteArray m_buffer;
    State m_state = State::Incomplete;
    bool m_headParsed = false;
    bool m_requestLineChecked = false;
    qsizetype m_searchFrom = 0;
    qsizetype m_lineSearchFrom = 0;
    qsizetype m_bodyStart = 0;
    qint64 m_contentLength = 0;
    HTTPRequest m_request;
};

} // namespace vantle
