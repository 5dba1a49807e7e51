#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantle {

// Unsaved text against another program's change to the same note, both
// made on the text last read or written (the base). A note has two parts,
// its frontmatter block (where an agent's tags go) and its body; when each
// side changed a different part, both changes are kept. Pure text work.
class OutsideChangeMerge {
public:
    enum Part : quint8 { none = 0, frontmatter = 1, body = 2 };

    OutsideChangeMerge(const QString& base, const QString& mine, const QString& theirs);

    // Both changes in one text; nothing when they touched the same part.
    const std::optional<QString>& merged() const { return m_merged; }
    // Where the two overlap: what each choice of the notice drops.
    QString whatEachChoiceDrops() const;
    // A place in the unsaved text, in the merged one: a new block above it
    // moves it along.
    qsizetype mappedPosition(qsizetype position) const;

private:
    int m_theirs = none;
    int m_mine = none;
    std::optional<QString> m_merged;
    // The other program changed nothing in the block but its tags.
    bool m_theirTagsOnly = false;
    QStringList m_theirTags;
    qsizetype m_myHead = 0;
    qsizetype m_mergedHead = 0;
    qsizetype m_mergedSize = 0;
};

} // namespace vantle
