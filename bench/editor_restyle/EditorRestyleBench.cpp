// Typing into a 200,000-character markdown document in the live-styled
// editor, against the same keystrokes into plain Qt text in the same run:
//   restyle per keystroke   the editor's edit and restyle vs a plain QTextDocument edit;
//   keystroke to paint      a key press into the editor and a repaint of its view
//                           vs the same into a plain QTextEdit; the goal is one
//                           frame (16 ms) per keystroke;
//   whole restyle           the full pass made on opening and on an appearance switch.
// Prints each median ratio beside its goal.

#include "../common/BenchSupport.h"

#include "ui/components/Fonts.h"
#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/MarkdownTextEditor.h"

#include <QApplication>
#include <QKeyEvent>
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

QString generateDocument() {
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
    while (text.size() < kLength)
        text += section;
    text.truncate(kLength);
    return text;
}

// A key press and release that types `c`.
void typeKey(QWidget* target, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &release);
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
    QApplication::processEvents();
    for (QTextEdit* view : {static_cast<QTextEdit*>(&plainView), static_cast<QTextEdit*>(&editor)}) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(int(middle));
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
        view->setFocus();
    }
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
    return 0;
}
