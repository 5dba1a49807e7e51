/*
 * Compares cards field by field, then lists and whole boards built from them, each level resting
 * on the one below. The order of cards in a list counts.
 */
#include "CardContent.h"

namespace vantle {

bool sameContent(const Card& a, const Card& b) {
    // A field added to Card goes unnoticed until it is listed here.
    return a.id == b.id && a.columnId == b.columnId && a.title == b.title && a.description == b.description &&
           a.context == b.context && a.contextSnippet == b.contextSnippet && a.position == b.position &&
           a.source == b.source && a.sourceId == b.sourceId && a.sourceMeetingTitle == b.sourceMeetingTitle &&
           a.topicKey == b.topicKey && a.tags == b.tags && a.priority == b.priority && a.dueDate == b.dueDate &&
           a.cardType == b.cardType && a.confidence == b.confidence && a.attachments == b.attachments &&
           a.isDone == b.isDone && a.createdAt == b.createdAt && a.isNudge == b.isNudge &&
           a.isDismissing == b.isDismissing && a.isNew == b.isNew;
}

bool sameContent(const QList<Card>& a, const QList<Card>& b) {
    // Equal sizes also keep the index valid for both lists below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameContent(a[i], b[i]))
            return false;
    }
    return true;
}

bool sameContent(const QHash<QString, QList<Card>>& a, const QHash<QString, QList<Card>>& b) {
    // With equal sizes, finding each key of a in b proves that b has no extra key. A column with
    // an empty list still differs from a missing column.
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || !sameContent(it.value(), other.value()))
            return false;
    }
    return true;
}

} // namespace vantle
