#include "EditorDocumentBuilder.h"

#include "MarkdownHighlighter.h"
#include "MarkdownTextAttributes.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QAbstractTextDocumentLayout>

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
    document->rootFrame()->setFrameFormat(setup.frame);
    // Attached while the document is empty. A document without a layout
    // tells nobody of its changes, so the text is styled here in one pass,
    // and the layout is made on the GUI thread without telling it again.
    auto* highlighter = new MarkdownHighlighter(document, setup.scheme);
    QTextCursor cursor(document);
    cursor.setBlockFormat(MarkdownTextAttributes::baseParagraph());
    cursor.insertText(text);
    if (!text.isEmpty() && text.size() <= MarkdownTextAttributes::maximumStyledLength)
        highlighter->rehighlight();
    return document;
}

void EditorDocumentBuilder::prepareForView(QTextDocument* document) {
    // Making the layout reports the whole text as changed, and so does the
    // next edit for the text put in without one; it was styled when built.
    const QSignalBlocker quiet(document);
    document->documentLayout();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.endEditBlock();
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
    watcher->setFuture(QtConcurrent::run([text, setup, home] {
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
