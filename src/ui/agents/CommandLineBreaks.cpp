/*
 * Builds the shown text once, in the constructor, recording where each mark went, and uses those
 * positions to turn a shown range back into command text.
 */
#include "CommandLineBreaks.h"

#include <algorithm>

namespace vantle {

namespace {

constexpr QChar kWordJoiner(0x2060);
constexpr QChar kZeroWidthSpace(0x200B);

} // namespace

CommandLineBreaks::CommandLineBreaks(const QString& command) : m_command(command) {
    // At most one mark follows each character, so double the length suffices.
    m_shown.reserve(command.size() * 2);
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        m_shown += c;
        const bool last = i + 1 == command.size();
        // No mark at the end or before whitespace: "a-b/c" gets marks at shown positions 2 and 5,
        // "a- b" none.
        if (last || command.at(i + 1).isSpace())
            continue;
        if (c == QLatin1Char('-')) {
            // Line breaking allows a break after a hyphen; the joiner takes it away.
            m_marks.append(m_shown.size());
            m_shown += kWordJoiner;
        } else if (c == QLatin1Char('/')) {
            m_marks.append(m_shown.size());
            m_shown += kZeroWidthSpace;
        }
    }
}

QString CommandLineBreaks::commandPart(qsizetype start, qsizetype length) const {
    QString part;
    const qsizetype end = std::min(start + length, m_shown.size());
    auto mark = m_marks.cbegin();
    for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i) {
        // Marks are in ascending order, so one forward pass suffices; in "a-b/c", start 1 and
        // length 3 give "-b".
        while (mark != m_marks.cend() && *mark < i)
            ++mark;
        if (mark != m_marks.cend() && *mark == i)
            continue;
        part += m_shown.at(i);
    }
    return part;
}

} // namespace vantle
