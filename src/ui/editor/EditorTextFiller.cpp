#include "EditorTextFiller.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace vantle {

namespace {
// Text put in between two looks at the clock.
constexpr qsizetype kStep = 4096;
} // namespace

EditorTextFiller::EditorTextFiller(QObject* parent) : QObject(parent) {}

void EditorTextFiller::start(QTextDocument* document, const QString& text) {
    ++m_generation;
    m_document = document;
    m_text = text;
    m_position = 0;
    // Not in the turn that handed the text over, which has its own work.
    QTimer::singleShot(0, this, [this, generation = m_generation] { fillSlice(generation); });
}

void EditorTextFiller::cancel() {
    ++m_generation;
    m_document = nullptr;
    m_text.clear();
}

void EditorTextFiller::fillSlice(quint64 generation) {
    if (generation != m_generation || !m_document) {
        if (generation == m_generation)
            cancel(); // the document is gone
        return;
    }
    QElapsedTimer clock;
    clock.start();
    {
        // The text is the owner's, not an edit, and is styled by nobody
        // (it is over the styling limit); the layout still hears of it, but
        // the view hears of the new size and repaints only once it is in.
        const QSignalBlocker quiet(m_document);
        const QSignalBlocker quietLayout(m_document->documentLayout());
        QTextCursor cursor(m_document);
        cursor.movePosition(QTextCursor::End);
        while (m_position < m_text.size() && clock.elapsed() < sliceBudget) {
            qsizetype end = std::min(m_text.size(), m_position + kStep);
            // Whole lines where they are not too long, and never half a
            // surrogate pair.
            const qsizetype lineEnd = m_text.indexOf(u'\n', end);
            if (lineEnd >= 0 && lineEnd - end < kStep)
                end = lineEnd + 1;
            else if (end < m_text.size() && m_text[end].isLowSurrogate())
                ++end;
            cursor.insertText(QStringView(m_text).mid(m_position, end - m_position).toString());
            m_position = end;
        }
    }
    if (m_position < m_text.size()) {
        QTimer::singleShot(0, this, [this, generation] { fillSlice(generation); });
        return;
    }
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    m_document = nullptr;
    m_text.clear();
    emit layout->documentSizeChanged(layout->documentSize());
    emit layout->update();
    emit filled();
}

} // namespace vantle
