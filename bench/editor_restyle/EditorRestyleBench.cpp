// Typing into a 200,000-character markdown document in the live-styled
// editor, against the same keystrokes into plain Qt text in the same run:
//   restyle per keystroke   the editor's edit and restyle vs a plain QTextDocument edit;
//   keystroke to paint      a key press into the editor and a repaint of its view
//                           vs the same into a plain QTextEdit; the goal is one
//                           frame (16 ms) per keystroke;
//   whole restyle           the full pass made on opening and on an appearance switch;
//   open of a 2 MB note     the editor pane opening a note from disk through its session:
//                           the longest the GUI thread is busy at a stretch, and the time
//                           until the text is in and editable, vs a plain
//                           QPlainTextEdit::setPlainText of the same text; then the echo of
//                           one key typed into it;
//   long lines              a note of three 50,000-character lines open in the editor pane:
//                           the echo of one key, and the longest the GUI thread is busy at a
//                           stretch while keys arrive as typed, vs a plain QPlainTextEdit;
//                           and the time Find takes to reach a match near the end.
// Prints each median ratio beside its goal; VANTLE_BENCH_STALL_STACKS prints
// where the GUI thread was in the open's stalls.

#include "../common/BareEditorEnvironment.h"
#include "../common/BenchSupport.h"
#include "../common/StallStacks.h"

#include "ui/components/Fonts.h"
#include "ui/editor/EditorFindBar.h"
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/EditorScheduler.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantle;
using bench::seconds;

namespace {

constexpr qsizetype kLength = 200'000;
constexpr int kKeystrokes = 200;
constexpr qsizetype kLargeBytes = 2'000'000;
constexpr int kLargeKeystrokes = 20;
constexpr qsizetype kLongLine = 50'000;
constexpr int kLongLineKeystrokes = 32;

// Runs the event loop until `done`; the longest single pass, in seconds.
template <typename Done>
double longestTurnUntil(Done done) {
    double longest = 0;
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 60'000) {
        longest = std::max(longest, seconds([] { QApplication::processEvents(QEventLoop::AllEvents); }));
    }
    return longest;
}

QString generateDocument(qsizetype length = kLength) {
    const QString section = QStringLiteral(
        "## Weekly notes\n\n"
        "The **team** met to review the *roadmap*, the `release` branch and the [tracker](https://example.com/t).\n"
        "- [x] Ship the styler\n"
        "- [ ] Measure the editor\n"
        "- Follow up on ***open questions***\n"
        "1. Draft\n2. Review\n\n"
        "> Decisions are recorded here,\n> with their reasons.\n\n"
        "```js\nconst answer = 42;\n```\n\n"
        "Plain paragraph text that goes on for a while so that lines wrap in the editor's column of text.\n\n");
    QString text = QStringLiteral("---\ntags: [notes, weekly]\n---\n# Journal\n\n");
    while (text.size() < length)
        text += section;
    text.truncate(length);
    return text;
}

// A key press and release that types `c`.
void typeKey(QWidget* target, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
}

// Three paragraphs of one line each: two of prose as pasted from a chat,
// with some markup, and one of data without a space (as a key or an
// encoded image is pasted).
QString generateLongLines() {
    const QString words = QStringLiteral(
        "Notes from the long planning call, pasted as one line: the team agreed to ship the **editor** first, "
        "then the [outline](https://example.com/outline) and the `release` notes, and to measure again after. ");
    QString prose;
    while (prose.size() < kLongLine)
        prose += words;
    prose.truncate(kLongLine);
    QString data;
    while (data.size() < kLongLine)
        data += QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg");
    data.truncate(kLongLine);
    return prose + u'\n' + prose + u'\n' + data;
}

// Keys posted to `target` one after another as a typist sends them, each
// once the one before was taken; the longest single turn of the event loop
// from the first until all were taken and the queue ran dry, in seconds.
double longestTurnWhileTyping(QWidget* target, int keys) {
    int sent = 0;
    double longest = 0;
    QElapsedTimer quiet;
    while (sent < keys || !quiet.isValid() || quiet.elapsed() < 300) {
        if (sent < keys) {
            const QChar c = QChar(u'a' + sent % 26);
            QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c)));
            QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c)));
            if (++sent == keys)
                quiet.start();
        }
        longest = std::max(longest, seconds([] { QApplication::processEvents(QEventLoop::AllEvents); }));
    }
    return longest;
}

struct Stats {
    std::vector<double> times;
    double median() const { return bench::median(times); }
    double max() const { return *std::max_element(times.begin(), times.end()); }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::installApplicationFont();
    const QString text = generateDocument();

    // ---- Restyle per keystroke: document edits only ----
    QTextDocument plainDoc;
    plainDoc.setPlainText(text);
    QTextDocument styledDoc;
    styledDoc.setPlainText(text);
    MarkdownHighlighter highlighter(&styledDoc);
    highlighter.rehighlight();
    const qsizetype middle = text.indexOf(QStringLiteral("Plain paragraph"), kLength / 2);
    QTextCursor plainCursor(&plainDoc);
    plainCursor.setPosition(int(middle));
    QTextCursor styledCursor(&styledDoc);
    styledCursor.setPosition(int(middle));
    const bench::Timing edit = bench::alternate(
        kKeystrokes, [&](int) { plainCursor.insertText(QStringLiteral("x")); },
        [&](int) { styledCursor.insertText(QStringLiteral("x")); });

    // ---- Keystroke to paint: views ----
    QTextEdit plainView;
    plainView.setPlainText(text);
    MarkdownTextEditor editor;
    MarkdownTextEditor::Input input;
    input.text = text;
    input.documentId = QStringLiteral("bench");
    input.revision = 1;
    for (QWidget* view : {static_cast<QWidget*>(&plainView), static_cast<QWidget*>(&editor)}) {
        view->resize(1000, 800);
        view->show();
    }
    editor.apply(input);
    longestTurnUntil([&] { return !editor.isLoading(); });
    auto caretToMiddle = [&](auto* view) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(int(middle));
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
        view->setFocus();
    };
    caretToMiddle(&plainView);
    caretToMiddle(&editor);
    QApplication::processEvents();
    Stats plainPaint;
    Stats editorPaint;
    const bench::Timing paint = bench::alternate(
        kKeystrokes,
        [&](int) {
            const double t = seconds([&] {
                typeKey(&plainView, u'y');
                plainView.viewport()->repaint();
            });
            plainPaint.times.push_back(t);
        },
        [&](int) {
            const double t = seconds([&] {
                typeKey(&editor, u'y');
                editor.viewport()->repaint();
            });
            editorPaint.times.push_back(t);
        });
    if (!editor.currentText().contains(QStringLiteral("yyyy"))) {
        std::fprintf(stderr, "editor_restyle_bench: the keystrokes did not reach the editor\n");
        return 1;
    }

    // ---- Whole restyle, for reference ----
    std::vector<double> whole;
    for (int i = 0; i < 5; ++i)
        whole.push_back(seconds([&] { highlighter.rehighlight(); }));
    const double plainLoad = seconds([&] {
        QTextDocument doc;
        doc.setPlainText(text);
    });

    // ---- Open of a 2 MB note ----
    const QString large = generateDocument(kLargeBytes);
    // The baseline: the plain view taking the same text in one call.
    QPlainTextEdit plainLarge;
    plainLarge.resize(1000, 800);
    plainLarge.show();
    QApplication::processEvents();
    const double plainOpen = seconds([&] {
        plainLarge.setPlainText(large);
        plainLarge.viewport()->repaint();
    });
    QTemporaryDir dir;
    const FileEntry note{QStringLiteral("large"), dir.path(), QStringLiteral("large.md"), QStringLiteral("Journal"),
                         std::nullopt, 0, 0};
    {
        QFile file(MarkdownEditorSession::pathOf(note));
        if (!file.open(QIODevice::WriteOnly) || file.write(large.toUtf8()) < 0) {
            std::fprintf(stderr, "editor_restyle_bench: could not write the note\n");
            return 1;
        }
    }
    bench::BareEditorEnvironment environment;
    TimerScheduler scheduler;
    MarkdownEditorSession session(environment, scheduler);
    session.setFileIndex({{note.id, note}}, {});
    MarkdownEditorPane pane(session);
    pane.resize(1000, 800);
    pane.show();
    QApplication::processEvents();
    MarkdownTextEditor* paneEditor = pane.editor();
    bench::StallStacks stacks;
    stacks.phase("open of a 2 MB note");
    QElapsedTimer toText;
    toText.start();
    double stall = seconds([&] { session.selectFile(note); });
    stall = std::max(stall, longestTurnUntil([&] {
                         return !session.isLoading() && !paneEditor->isLoading() &&
                                paneEditor->currentText().size() == large.size();
                     }));
    paneEditor->viewport()->repaint();
    const double editorOpen = double(toText.nsecsElapsed()) / 1e9;
    if (paneEditor->currentText() != large || paneEditor->isReadOnly()) {
        std::fprintf(stderr, "editor_restyle_bench: the 2 MB note did not open\n");
        return 1;
    }
    // Whatever the open left queued (the layout's own steps) runs too.
    stall = std::max(stall, longestTurnUntil([&, until = toText.elapsed() + 300] { return toText.elapsed() > until; }));
    stacks.phase("after the open");
    stacks.report(4);

    // One key into the open note and a repaint, against the plain view.
    for (QWidget* view : {static_cast<QWidget*>(&plainLarge), static_cast<QWidget*>(paneEditor)})
        view->setFocus();
    Stats plainLargeKey;
    Stats editorLargeKey;
    bench::alternate(
        kLargeKeystrokes,
        [&](int) {
            plainLargeKey.times.push_back(seconds([&] {
                typeKey(&plainLarge, u'z');
                plainLarge.viewport()->repaint();
            }));
        },
        [&](int) {
            editorLargeKey.times.push_back(seconds([&] {
                typeKey(paneEditor, u'z');
                paneEditor->viewport()->repaint();
            }));
        });
    if (!session.content().startsWith(QStringLiteral("zzzz"))) {
        std::fprintf(stderr, "editor_restyle_bench: the keystrokes did not reach the 2 MB note\n");
        return 1;
    }
    session.reloadFromDisk(); // nothing typed there is kept

    // ---- Long lines ----
    const QString longLines = generateLongLines();
    const FileEntry longNote{QStringLiteral("long"), dir.path(), QStringLiteral("long.md"), QStringLiteral("Long"),
                             std::nullopt, 0, 0};
    {
        QFile file(MarkdownEditorSession::pathOf(longNote));
        if (!file.open(QIODevice::WriteOnly) || file.write(longLines.toUtf8()) < 0) {
            std::fprintf(stderr, "editor_restyle_bench: could not write the note of long lines\n");
            return 1;
        }
    }
    session.setFileIndex({{note.id, note}, {longNote.id, longNote}}, {});
    session.selectFile(longNote);
    longestTurnUntil([&] {
        return !session.isLoading() && !paneEditor->isLoading() && paneEditor->currentText() == longLines;
    });
    QPlainTextEdit plainLong;
    plainLong.resize(1000, 800);
    plainLong.setPlainText(longLines);
    plainLong.show();
    // The caret in the middle line, as a person types there.
    const int longMiddle = int(kLongLine + 1 + kLongLine / 2);
    for (QPlainTextEdit* view : {static_cast<QPlainTextEdit*>(&plainLong), static_cast<QPlainTextEdit*>(paneEditor)}) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(longMiddle);
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
        view->setFocus();
    }
    QApplication::processEvents();
    Stats plainLongKey;
    Stats editorLongKey;
    bench::alternate(
        kLongLineKeystrokes,
        [&](int) {
            plainLongKey.times.push_back(seconds([&] {
                typeKey(&plainLong, u'q');
                plainLong.viewport()->repaint();
            }));
        },
        [&](int) {
            editorLongKey.times.push_back(seconds([&] {
                typeKey(paneEditor, u'q');
                paneEditor->viewport()->repaint();
            }));
        });
    const double plainLongStall = longestTurnWhileTyping(&plainLong, kLongLineKeystrokes);
    const double editorLongStall = longestTurnWhileTyping(paneEditor, kLongLineKeystrokes);
    if (!session.content().contains(QString(kLongLineKeystrokes, u'q')) ||
        !session.content().contains(QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdef"))) {
        std::fprintf(stderr, "editor_restyle_bench: the keystrokes did not reach the note of long lines\n");
        return 1;
    }
    // Find: the last word of the last line, from the start of the text.
    const QString needle = QStringLiteral("zebra");
    {
        QTextCursor cursor = paneEditor->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(needle);
        cursor.movePosition(QTextCursor::Start);
        paneEditor->setTextCursor(cursor);
        QTextCursor plainCursor = plainLong.textCursor();
        plainCursor.movePosition(QTextCursor::End);
        plainCursor.insertText(needle);
        plainCursor.movePosition(QTextCursor::Start);
        plainLong.setTextCursor(plainCursor);
    }
    QApplication::processEvents();
    const double plainFind = seconds([&] {
        plainLong.find(needle);
        plainLong.viewport()->repaint();
    });
    pane.findBar()->open();
    pane.findBar()->field()->setText(needle);
    const double editorFind = seconds([&] {
        pane.findBar()->findNext();
        paneEditor->viewport()->repaint();
    });
    if (!paneEditor->textCursor().hasSelection() || paneEditor->textCursor().selectedText() != needle) {
        std::fprintf(stderr, "editor_restyle_bench: Find did not reach the match in the long lines\n");
        return 1;
    }
    session.reloadFromDisk();

    std::printf("editor_restyle_bench: %lld UTF-16 units of markdown, %d keystrokes per side\n", qlonglong(text.size()),
                kKeystrokes);
    std::printf("editor_restyle_bench restyle per keystroke  editor/plain edit %.2f  (goal: within one frame; "
                "median of %d alternating keystrokes)\n",
                edit.ratio(), kKeystrokes);
    std::printf("editor_restyle_bench                        plain %8.3f ms  editor %8.3f ms per keystroke\n",
                edit.raw * 1e3 / kKeystrokes, edit.layer * 1e3 / kKeystrokes);
    std::printf("editor_restyle_bench keystroke to paint     editor/plain view %.2f  editor median %.2f ms, "
                "max %.2f ms (goal <= 16 ms: %s)\n",
                paint.ratio(), editorPaint.median() * 1e3, editorPaint.max() * 1e3,
                editorPaint.median() * 1e3 <= 16.0 ? "met" : "missed");
    std::printf("editor_restyle_bench                        plain view median %.2f ms, max %.2f ms; "
                "frame ratio editor/16 ms %.2f\n",
                plainPaint.median() * 1e3, plainPaint.max() * 1e3, editorPaint.median() * 1e3 / 16.0);
    std::printf("editor_restyle_bench whole restyle          %.1f ms (opening, appearance switch); "
                "plain setPlainText %.1f ms\n",
                bench::median(whole) * 1e3, plainLoad * 1e3);
    std::printf("editor_restyle_bench open of a 2 MB note   longest GUI stall %.1f ms (goal <= 50 ms: %s); "
                "time to text %.1f ms vs plain setPlainText %.1f ms, ratio %.2f (goal <= 1.5: %s)\n",
                stall * 1e3, stall * 1e3 <= 50.0 ? "met" : "missed", editorOpen * 1e3, plainOpen * 1e3,
                editorOpen / plainOpen, editorOpen / plainOpen <= 1.5 ? "met" : "missed");
    std::printf("editor_restyle_bench                        key echo in the 2 MB note: editor median %.2f ms, "
                "max %.2f ms (goal <= 16 ms: %s); plain view median %.2f ms\n",
                editorLargeKey.median() * 1e3, editorLargeKey.max() * 1e3,
                editorLargeKey.median() * 1e3 <= 16.0 ? "met" : "missed", plainLargeKey.median() * 1e3);
    std::printf("editor_restyle_bench long lines (3 x 50,000) key echo: editor median %.2f ms, max %.2f ms "
                "(goal <= 16 ms: %s); plain view median %.2f ms, ratio %.2f\n",
                editorLongKey.median() * 1e3, editorLongKey.max() * 1e3,
                editorLongKey.median() * 1e3 <= 16.0 ? "met" : "missed", plainLongKey.median() * 1e3,
                editorLongKey.median() / plainLongKey.median());
    std::printf("editor_restyle_bench                        longest GUI stall while typing %d keys: editor %.1f ms "
                "(goal <= 50 ms: %s); plain view %.1f ms, ratio %.2f\n",
                kLongLineKeystrokes, editorLongStall * 1e3, editorLongStall * 1e3 <= 50.0 ? "met" : "missed",
                plainLongStall * 1e3, editorLongStall / plainLongStall);
    std::printf("editor_restyle_bench                        Find of the last word: editor %.1f ms, plain view "
                "%.1f ms, ratio %.2f\n",
                editorFind * 1e3, plainFind * 1e3, editorFind / plainFind);
    return 0;
}
