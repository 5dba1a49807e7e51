#pragma once

#include "ui/components/ColorScheme.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QTextOption>

class QTextDocument;

namespace vantle {

class MarkdownHighlighter;

// Builds the editor's text document, paragraphs and styling included, away
// from the GUI thread, so that opening a long note never holds the window
// up. A finished document is handed back on the GUI thread.
class EditorDocumentBuilder : public QObject {
    Q_OBJECT
public:
    // How a new document is set up; taken from the view when a build starts.
    struct Setup {
        QFont font;
        QTextOption option;
        ColorScheme scheme = ColorScheme::dark;
    };

    explicit EditorDocumentBuilder(QObject* parent = nullptr);
    ~EditorDocumentBuilder() override;

    // A document holding `text`, styled by a highlighter that is its child,
    // with the editor's paragraph layout. Runs on any thread; the document
    // lives in the calling thread.
    static QTextDocument* build(const QString& text, const Setup& setup);
    static MarkdownHighlighter* highlighterOf(const QTextDocument* document);

    // Starts building `text`; a build still running is forgotten.
    void start(const QString& text, const Setup& setup);
    // Forgets the running build, if any.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // The receiver owns the document.
    void built(QTextDocument* document);

private:
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace vantle
