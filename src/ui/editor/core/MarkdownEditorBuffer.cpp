/*
 * Caches texts by file id, with a hash for the texts, a list for their age and a running byte
 * total; the three must change together, or eviction miscounts.
 */
#include "MarkdownEditorBuffer.h"

namespace vantle {

void MarkdownEditorBuffer::cacheContent(const QString& text, const QString& fileId) {
    // The old text's bytes come off before insert replaces it, so storing an id again counts it
    // once.
    if (const auto old = m_byId.constFind(fileId); old != m_byId.constEnd())
        m_bytes -= sizeOf(*old);
    m_byId.insert(fileId, text);
    m_bytes += sizeOf(text);
    m_order.removeAll(fileId);
    m_order.append(fileId);
    while (m_order.size() > cacheLimit || (!m_order.isEmpty() && m_bytes > byteBudget)) {
        const QString oldest = m_order.first();
        // Reached only when the new text stands alone: one of 5,000,000 units takes 10,000,000
        // bytes, over budget, and still stays.
        if (oldest == fileId)
            break;
        m_order.removeFirst();
        if (const auto it = m_byId.constFind(oldest); it != m_byId.constEnd()) {
            m_bytes -= sizeOf(*it);
            m_byId.erase(it);
        }
    }
}

std::optional<QString> MarkdownEditorBuffer::cached(const QString& fileId) const {
    const auto it = m_byId.constFind(fileId);
    if (it == m_byId.constEnd())
        return std::nullopt;
    return *it;
}

void MarkdownEditorBuffer::forget(const QString& fileId) {
    if (const auto it = m_byId.constFind(fileId); it != m_byId.constEnd()) {
        m_bytes -= sizeOf(*it);
        m_byId.erase(it);
    }
    m_order.removeAll(fileId);
}

} // namespace vantle
