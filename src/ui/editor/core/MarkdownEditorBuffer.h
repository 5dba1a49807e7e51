#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantle {

// The open file's text and a small cache of recently stored texts, so that
// switching back to a recent file shows it without waiting for the disk.
class MarkdownEditorBuffer {
public:
    static constexpr int cacheLimit = 12;
    static constexpr qsizetype byteBudget = 8'388'608;

    // The text the editor shows and edits; it may hold edits that are in no
    // cache entry yet.
    QString content;

    // Stores `text` under `fileId` as the newest entry, then evicts the
    // oldest until at most 12 texts and 8 MiB remain; the text just stored
    // is never evicted.
    void cacheContent(const QString& text, const QString& fileId);
    // Reading does not change the order.
    std::optional<QString> cached(const QString& fileId) const;
    void forget(const QString& fileId);

    const QList<QString>& cacheOrder() const { return m_order; }
    qsizetype currentBytes() const { return m_bytes; }

    // A text's size: its UTF-16 length times 2.
    static qsizetype sizeOf(const QString& text) { return text.size() * 2; }

private:
    QHash<QString, QString> m_byId;
    QList<QString> m_order; // least recently stored first
    qsizetype m_bytes = 0;
};

} // namespace vantle
