#pragma once

#include <QList>
#include <QString>

namespace vantle {

// A command line as it is shown wrapped: a hyphen never ends a line (a
// package name such as "claude-agent-acp" stays whole) and a slash may.
// The shown text carries invisible break marks; what is copied is mapped
// back to the command's own characters.
class CommandLineBreaks {
public:
    explicit CommandLineBreaks(const QString& command = {});

    const QString& command() const { return m_command; }
    const QString& shown() const { return m_shown; }
    // The part of the command that the shown range [start, start + length)
    // covers, without the marks.
    QString commandPart(qsizetype start, qsizetype length) const;

private:
    QString m_command;
    QString m_shown;
    // The positions in the shown text of the marks added to it.
    QList<qsizetype> m_marks;
};

} // namespace vantle
