#pragma once

#include <QString>

namespace vantle {

// `text` without the blanks and tabs at both ends (other white space stays),
// the trimming that Claude Code's outputs and rules are read with.
inline QString trimmedSpacesAndTabs(const QString& text) {
    auto blank = [&](qsizetype i) {
        return text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t');
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(begin))
        ++begin;
    while (end > begin && blank(end - 1))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace vantle
