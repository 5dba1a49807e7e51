/*
 * Merges unsaved text with an outside change by splitting base, mine and theirs into head and body
 * and comparing each side with the base. If no part changed on both sides, the constructor joins
 * the changed parts and keeps the sizes mappedPosition needs; otherwise merged() stays empty and
 * whatEachChoiceDrops describes the overlap.
 */
#include "OutsideChangeMerge.h"

#include "vault/Frontmatter.h"

#include <algorithm>

namespace vantle {

namespace {

struct Parts {
    QString head; // the block with the blank line after it; empty without one
    QString body;
    QStringList tags;
    QStringList otherLines;
};

// Head and body together always give back the whole text; without frontmatter all of it is body.
Parts partsOf(const QString& text) {
    const std::optional<FrontmatterSplit> split = splitFrontmatter(text);
    if (!split)
        return {QString(), text, {}, {}};
    return {text.left(split->bodyStart), text.mid(split->bodyStart), split->tags, split->otherLines};
}

int changed(const Parts& base, const Parts& other) {
    return (base.head != other.head ? OutsideChangeMerge::frontmatter : OutsideChangeMerge::none) |
           (base.body != other.body ? OutsideChangeMerge::body : OutsideChangeMerge::none);
}

// Expects at least one part to be set.
QString partNames(int parts) {
    if (parts == (OutsideChangeMerge::frontmatter | OutsideChangeMerge::body))
        return QStringLiteral("the frontmatter and the body");
    return parts == OutsideChangeMerge::frontmatter ? QStringLiteral("the frontmatter") : QStringLiteral("the body");
}

} // namespace

OutsideChangeMerge::OutsideChangeMerge(const QString& base, const QString& mine, const QString& theirs) {
    const Parts b = partsOf(base);
    const Parts m = partsOf(mine);
    const Parts t = partsOf(theirs);
    m_theirs = changed(b, t);
    m_mine = changed(b, m);
    m_theirTagsOnly = m_theirs == frontmatter && t.otherLines == b.otherLines;
    m_theirTags = t.tags;
    if (m_theirs & m_mine)
        return;
    // A part they left alone comes from mine, which holds either my edit or the base.
    const QString& head = (m_theirs & frontmatter) ? t.head : m.head;
    m_merged = head + ((m_theirs & body) ? t.body : m.body);
    m_myHead = m.head.size();
    m_mergedHead = head.size();
    m_mergedSize = m_merged->size();
}

// With my head 0 and the merged head 20, position 5 becomes 25. With my head 30, position 25 lies
// inside the head and is held to 20. Without a merge the result is 0.
qsizetype OutsideChangeMerge::mappedPosition(qsizetype position) const {
    if (position >= m_myHead)
        position += m_mergedHead - m_myHead;
    else
        position = std::min(position, m_mergedHead);
    return std::clamp(position, qsizetype(0), m_mergedSize);
}

QString OutsideChangeMerge::whatEachChoiceDrops() const {
    QString theirs;
    if (m_theirTagsOnly) {
        theirs = m_theirTags.isEmpty() ? QStringLiteral("its change to the tags (all removed)")
                                       : QStringLiteral("its change to the tags (now ") +
                                             m_theirTags.join(QStringLiteral(", ")) + u')';
    } else {
        theirs = QStringLiteral("its change to ") + partNames(m_theirs);
    }
    return QStringLiteral("Keep My Changes drops ") + theirs + QStringLiteral("; Reload from Disk drops your edits to ") +
           partNames(m_mine) + u'.';
}

} // namespace vantle
