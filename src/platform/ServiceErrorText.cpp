/*
 * Makes one short display line from what a remote service answered. oneLine first asks isMarkup
 * which kind of text it has: a plain message is only collapsed and capped, while a page goes
 * through pageLine, which picks a single line out of the markup. References are decoded after that
 * line is cut free of its tags, so an escaped "&lt;" in the text is not taken for the start of a
 * tag. The HTTP status is added last, to pages only, with room set aside for it before the cut.
 */
#include "ServiceErrorText.h"

#include "Text.h"

#include <QHash>
#include <QRegularExpression>

namespace vantle {

namespace {

// Without the dot option a title, comment or script that spans several lines would not match.
constexpr auto kCaseless =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// The character references a status page uses: the common names and numbers.
QString decodeReferences(const QString& text) {
    // The digit limits keep every number within a uint: at most 9999999 in decimal or 0xFFFFFF in
    // hex.
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        // Starting from the whole match leaves an unknown name or an unusable number in the text
        // as written.
        QString replacement = match.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, the surrogates and values past U+10FFFF are not characters, so "&#xD800;"
            // stays as it is.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t unit = char32_t(code);
                replacement = QString::fromUcs4(&unit, 1);
            }
        } else {
            static const QHash<QString, QString> named{
                {QStringLiteral("amp"), QStringLiteral("&")},
                {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},
                {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")},
                {QStringLiteral("nbsp"), QStringLiteral(" ")},
                {QStringLiteral("ndash"), QStringLiteral("\u2013")},
                {QStringLiteral("mdash"), QStringLiteral("\u2014")},
                {QStringLiteral("hellip"), QStringLiteral("\u2026")},
                {QStringLiteral("rsquo"), QStringLiteral("\u2019")},
                {QStringLiteral("lsquo"), QStringLiteral("\u2018")},
                {QStringLiteral("copy"), QStringLiteral("\u00a9")},
            };
            replacement = named.value(name.toLower(), replacement);
        }
        // Replaced text is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement;
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Control characters and every run of white space or line breaks become one
// blank; nothing at either end.
QString collapsed(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar ch : text) {
        if (text::isWhitespaceOrNewline(ch.unicode()) || ch.category() == QChar::Other_Control) {
            // A blank is only noted here and written before the next kept character. Leading
            // blanks find `out` empty and trailing ones are never written, so "  a \n b " gives "a
            // b".
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out += QLatin1Char(' ');
        pendingBlank = false;
        out += ch;
    }
    return out;
}

// At most `limit` characters, an ellipsis ending a cut line.
QString capped(const QString& line, int limit = ServiceErrorText::kMaxCharacters) {
    // A string never has more graphemes than UTF-16 units, so short lines skip the boundary scan.
    if (line.size() <= limit || text::graphemeCount(line) <= limit)
        return line;
    // One character is given up for the ellipsis: a line of 250 becomes 199 plus the ellipsis, 200
    // in all.
    return text::graphemePrefix(line, limit - 1) + QStringLiteral("\u2026");
}

// The page's title, else its first line of visible text.
QString pageLine(const QString& page) {
    static const QRegularExpression title(QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"), kCaseless);
    const QString titled = collapsed(decodeReferences(title.match(page).captured(1)));
    if (!titled.isEmpty())
        return titled;
    // These elements must go with their content before the tags are replaced, or script and style
    // text would be left over as visible lines. The \1 ties the closing tag to the name that
    // opened it.
    static const QRegularExpression hidden(
        QStringLiteral("<!--.*?-->|<(script|style|head|template)\\b[^>]*>.*?</\\1\\s*>"), kCaseless);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString visible = page;
    visible.remove(hidden);
    // Each tag ends a line, so that text of two blocks never runs together.
    visible.replace(tag, QStringLiteral("\n"));
    for (const QString& line : visible.split(QLatin1Char('\n'))) {
        const QString text = collapsed(decodeReferences(line));
        if (!text.isEmpty())
            return text;
    }
    // Reached for a page of tags alone; oneLine then falls back to the status.
    return {};
}

} // namespace

bool ServiceErrorText::isMarkup(const QString& text) {
    const QString start = text::trimmed(text.left(4096));
    if (!start.startsWith(QLatin1Char('<')) || start.size() < 2)
        return false;
    const QChar second = start.at(1);
    // "<!" and "<?" settle it at once. A letter after "<" also needs a closing tag somewhere, so a
    // message such as "<name> is missing" stays a message.
    return second == QLatin1Char('!') || second == QLatin1Char('?') ||
           (second.isLetter() && text.contains(QLatin1String("</")));
}

QString ServiceErrorText::oneLine(const QString& text, int status) {
    if (!isMarkup(text))
        return capped(collapsed(text));
    const QString line = pageLine(text);
    if (status <= 0)
        return capped(line);
    const QString code = QString::number(status);
    if (line.isEmpty())
        return QStringLiteral("HTTP ") + code;
    // Whole runs of digits are compared, so "502 Bad Gateway" names status 502 but "Error 5020"
    // does not.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (QRegularExpressionMatchIterator it = digits.globalMatch(line); it.hasNext();) {
        if (it.next().captured(0) == code)
            return capped(line);
    }
    const QString note = QStringLiteral(" (HTTP ") + code + QLatin1Char(')');
    // For 502 the note takes 11 characters, so the page's line is cut to 189 and the total stays
    // within the limit.
    return capped(line, kMaxCharacters - int(note.size())) + note;
}

} // namespace vantle
