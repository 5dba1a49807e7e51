/*
 * Turns cards and their tags into JSON objects in two sizes. The full form starts from the summary
 * and inserts the remaining fields into it, so a change to the summary shows in both. Optional
 * fields go through one helper that skips the unset ones.
 */
#include "CardDictionaries.h"

namespace vantle {

namespace {

template <typename T>
void insertIfSet(QJsonObject& object, const char* key, const std::optional<T>& value) {
    if (!value)
        return;
    // An enum goes out as the text toString gives for it, while other types must convert to
    // QJsonValue by themselves. The choice is made at compile time, so the branch not taken need
    // not compile for T.
    if constexpr (HasEnumText<T>)
        object.insert(QLatin1StringView(key), toString(*value));
    else
        object.insert(QLatin1StringView(key), *value);
}

} // namespace

QJsonArray tagDictionaries(const QList<Tag>& tags) {
    QJsonArray list;
    for (const Tag& tag : tags)
        list.append(QJsonObject{{"name", tag.name}, {"color", tag.color}});
    return list;
}

QJsonObject taskSummary(const Card& card) {
    QJsonObject summary{{"id", card.id},
                        {"title", card.title},
                        {"columnId", card.columnId},
                        {"isDone", card.isDone},
                        {"tags", tagDictionaries(card.tags)}};
    insertIfSet(summary, "priority", card.priority);
    insertIfSet(summary, "dueDate", card.dueDate);
    return summary;
}

QJsonObject fullCardDictionary(const Card& card) {
    // The summary's fields (priority and dueDate included), then the rest.
    QJsonObject full = taskSummary(card);
    full.insert("position", card.position);
    insertIfSet(full, "description", card.description);
    insertIfSet(full, "context", card.context);
    insertIfSet(full, "contextSnippet", card.contextSnippet);
    insertIfSet(full, "source", card.source);
    insertIfSet(full, "sourceId", card.sourceId);
    insertIfSet(full, "sourceMeetingTitle", card.sourceMeetingTitle);
    insertIfSet(full, "topicKey", card.topicKey);
    insertIfSet(full, "cardType", card.cardType);
    insertIfSet(full, "confidence", card.confidence);
    return full;
}

} // namespace vantle
