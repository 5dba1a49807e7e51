#include "EditorDocumentBuilder.h"

#include "MarkdownBlockLayout.h"
#include "MarkdownHighlighter.h"
#include "MarkdownTextAttributes.h"
#include "platform/BackgroundPool.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace vantle {

namespace {
// A built document on its way to the GUI thread; one nobody took is deleted
// there.
struct Built {
    QTextDocument* document = nullptr;
    ~Built() {
        if (document)
            document->deleteLater();
    }
};
} // namespace

EditorDocumentBuilder::EditorDocumentBuilder(QObject* parent) : QObject(parent) {}

EditorDocumentBuilder::~EditorDocumentBuilder() = default;

QTextDocument* EditorDocumentBuilder::build(const QString& text, const Setup& setup) {
    auto* document = new QTextDocument;
    // The editor keeps its own history, so that styling never enters it.
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setDefaultFont(setup.font);
    document->setDefaultTextOption(setup.option);
    // Attached while the document is empty. A document without a layout
    // tells nobody of its changes, so the text is styled here in one pass.
    auto* highlighter = new MarkdownHighlighter(document, setup.scheme);
    QTextCursor cursor(document);
    cursor.setBlockFormat(MarkdownTextAttributes::baseParagraph());
    cursor.insertText(text);
    if (!text.isEmpty() && text.size() <= MarkdownTextAttributes::maximumStyledLength)
        highlighter->rehighlight();
    {
        // Set last, and quietly: it reports the whole text as changed, which
        // would style it again. It lays nothing out until a view shows it.
        // The empty edit hands it the change the text made without a layout,
        // which the next edit would otherwise report again.
        const QSignalBlocker quiet(document);
        document->setDocumentLayout(new MarkdownBlockLayout(document));
        cursor.beginEditBlock();
        cursor.endEditBlock();
    }
    // Every paragraph's layout object is made here: the view clears each
    // one when it takes the document, and making them there would hold the
    // window for a long note.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout();
    return document;
}

MarkdownHighlighter* EditorDocumentBuilder::highlighterOf(const QTextDocument* document) {
    return document ? document->findChild<MarkdownHighlighter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void EditorDocumentBuilder::start(const QString& text, const Setup& setup) {
    const quint64 generation = ++m_generation;
    m_running = true;
    auto* watcher = new QFutureWatcher<std::shared_ptr<Built>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const std::shared_ptr<Built> result = watcher->result();
        if (generation != m_generation || !result || !result->document)
            return; // forgotten; the document goes with the result
        m_running = false;
        QTextDocument* document = std::exchange(result->document, nullptr);
        emit built(document);
    });
    QThread* home = thread();
    watcher->setFuture(QtConcurrent::run(BackgroundPool::instance(), [text, setup, home] {
        auto result = std::make_shared<Built>();
        result->document = build(text, setup);
        result->document->moveToThread(home);
        return result;
    }));
}

void EditorDocumentBuilder::cancel() {
    ++m_generation;
    m_running = false;
}

} // namespace vantle
