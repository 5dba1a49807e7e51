#include "HTTPRequestReader.h"

#include "platform/Text.h"

#include <limits>

namespace vantle {

namespace {

// The value of a "name:" header line, or nothing when the line is another
// header. The name must be followed at once by the colon.
std::optional<QString> headerValue(const QString& line, QLatin1StringView nameWithColon) {
    if (!line.startsWith(nameWithColon, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView value = QStringView(line).sliced(nameWithColon.size());
    return text::trimmedSpacesAndTabs(value).toString();
}

} // namespace

qint64 HTTPRequestReader::parseContentLength(QStringView text) {
    text = text::trimmedSpacesAndTabs(text);
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return 0;
    // Accumulate as a negative number so that the most negative value fits.
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        const int digit = c.unicode() - u'0';
        if (value < (min + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == min)
            return 0;
        value = -value;
    }
    return value;
}

HTTPRequestReader::State HTTPRequestReader::append(QByteArrayView bytes) {
    if (m_state != State::Incomplete)
        return m_state;
    m_buffer.append(bytes);
    if (m_buffer.size() > maxBodyBytes)
        return m_state = State::TooLarge;

    while (!m_headParsed) {
        const qsizetype lineFeed = m_buffer.indexOf('\n', m_searchFrom);
        if (lineFeed < 0) {
            m_searchFrom = m_buffer.size();
            return m_state;
        }
        const QByteArrayView line = lineAt(m_lineStart, lineFeed);
        if (m_lineStart == 0) {
            // The request line's own faults show at its end, before the
            // rest of the head.
            const std::optional<QString> text = text::strictUtf8(line, text::InitialBom::keep);
            if (!text || text->split(u' ', Qt::SkipEmptyParts).size() < 2)
                return m_state = State::Malformed;
        } else if (line.isEmpty()) {
            m_bodyStart = lineFeed + 1;
            if (!parseHead(m_lineStart))
                return m_state = State::Malformed;
        }
        m_lineStart = m_searchFrom = lineFeed + 1;
    }
    checkBody();
    return m_state;
}

// A line ends at LF, a CR before it being part of the end: a client that
// ends its lines with LF alone is read as HTTP's robustness rule allows.
QByteArrayView HTTPRequestReader::lineAt(qsizetype start, qsizetype lineFeed) const {
    QByteArrayView line = QByteArrayView(m_buffer).sliced(start, lineFeed - start);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool HTTPRequestReader::parseHead(qsizetype headEnd) {
    const std::optional<QString> head =
        text::strictUtf8(QByteArrayView(m_buffer).first(headEnd), text::InitialBom::keep);
    if (!head)
        return false;
    QStringList lines = head->split(u'\n');
    // The head ends with a line end: the last piece is empty.
    lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    const QStringList words = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return false;
    m_request.method = words[0];
    m_request.path = words[1];

    // Every line is looked at, the request line included; a later line of
    // the same header replaces the earlier value.
    for (const QString& line : std::as_const(lines)) {
        if (auto value = headerValue(line, QLatin1StringView("content-length:")))
            m_contentLength = parseContentLength(*value);
        else if (auto value = headerValue(line, QLatin1StringView("authorization:")))
            m_request.authorization = *value;
        else if (auto value = headerValue(line, QLatin1StringView("host:")))
            m_request.hosts.append(*value);
        else if (auto value = headerValue(line, QLatin1StringView("origin:")))
            m_request.origins.append(*value);
        else if (auto value = headerValue(line, QLatin1StringView("accept:")))
            m_request.accepts.append(*value);
        else if (auto value = headerValue(line, QLatin1StringView("transfer-encoding:")))
            m_request.transferEncoded =
                m_request.transferEncoded || value->compare(u"identity", Qt::CaseInsensitive) != 0;
    }
    m_headParsed = true;
    return true;
}

void HTTPRequestReader::checkBody() {
    // A coded body's length is not the Content-Length: the request ends at
    // its head, to be turned away without reading the body.
    if (m_request.transferEncoded) {
        m_state = State::Complete;
        m_buffer = QByteArray();
        return;
    }
    const qsizetype available = m_buffer.size() - m_bodyStart;
    if (m_contentLength > available)
        return;
    if (m_contentLength > 0)
        m_request.body = m_buffer.mid(m_bodyStart, m_contentLength);
    m_state = State::Complete;
    m_buffer = QByteArray();
}

} // namespace vantle
