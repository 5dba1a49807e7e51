// The editor's text as a screen reader reads it over AT-SPI from the built
// program: each character's box is where it is drawn (lower line by line,
// further right along a line), the character at a box's centre is that
// character, a click there puts the caret by it, and the text and caret are
// the note's, also once the view has scrolled.
#include "AtspiProgram.h"

#include "support/ProgramOnDisplay.h"

#include <gtest/gtest.h>

namespace vantle {
namespace {

using namespace test;

// Headings, a paragraph that wraps, a list, and enough paragraphs below
// for the view to scroll.
QString guideText() {
    QString text = QStringLiteral(
        "# Guide heading\n\n"
        "This paragraph is long enough to wrap over several lines of the editor column, so that its characters "
        "sit on more than one line inside one paragraph, and it keeps going a little further to be sure of it.\n\n"
        "- first item\n- second item\n\n"
        "## Second heading\n\n");
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("Paragraph %1 below the fold.\n\n").arg(i);
    text += QStringLiteral("Last words.\n");
    return text;
}

class EditorTextInterface : public AtspiProgram {
protected:
    void TearDown() override {
        if (text)
            g_object_unref(text);
        AtspiProgram::TearDown();
    }

    // The program showing the guide note in its editor.
    void openGuide() {
        const QString vault = AppPaths::homeDir() + "/Notes";
        ASSERT_TRUE(QDir().mkpath(vault));
        QFile file(vault + "/guide.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(guideText().toUtf8());
        file.close();
        registerVault(vault);
        start(true);
        ASSERT_TRUE(waitFor("Files", ATSPI_ROLE_INVALID, 60000)) << log();
        ASSERT_TRUE(press("Files"));
        ASSERT_TRUE(waitFor("Search files"));
        const auto nodes = walk();
        const Node* field = find(nodes, "Search files");
        ASSERT_TRUE(field);
        AtspiComponent* component = atspi_accessible_get_component_iface(field->handle.get());
        ASSERT_TRUE(component);
        GError* error = nullptr;
        atspi_component_grab_focus(component, &error);
        g_clear_error(&error);
        g_object_unref(component);
        ASSERT_TRUE(waitUntil([&] { return hasState(field->handle.get(), ATSPI_STATE_FOCUSED); }));
        ASSERT_TRUE(xdotool({"type", "--delay", "60", "guide"}));
        ASSERT_TRUE(waitFor("Guide heading", ATSPI_ROLE_LIST_ITEM));
        ASSERT_TRUE(key("Down"));
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto shown = walk();
                const Node* editor = find(shown, "Editor", ATSPI_ROLE_TEXT);
                if (!editor)
                    return false;
                editorRect = editor->rect;
                if (text)
                    g_object_unref(text);
                text = atspi_accessible_get_text_iface(editor->handle.get());
                return text && all() == guideText();
            },
            30000))
            << "the editor never showed the note; it reads \"" << (text ? all() : QString()).toStdString() << "\"";
        // Let the view settle on its final width.
        spin(1000);
    }

    QString all() { return textOf(text); }
    QRect box(int offset) {
        GError* error = nullptr;
        AtspiRect* r = atspi_text_get_character_extents(text, offset, ATSPI_COORD_TYPE_SCREEN, &error);
        g_clear_error(&error);
        if (!r)
            return {};
        const QRect rect(r->x, r->y, r->width, r->height);
        g_free(r);
        return rect;
    }
    int offsetAt(QPoint point) {
        GError* error = nullptr;
        const gint offset = atspi_text_get_offset_at_point(text, point.x(), point.y(), ATSPI_COORD_TYPE_SCREEN, &error);
        g_clear_error(&error);
        return offset;
    }
    int caret() {
        GError* error = nullptr;
        const gint offset = atspi_text_get_caret_offset(text, &error);
        g_clear_error(&error);
        return offset;
    }

    // Every character from `from` up to `to`: its box lies in the editor
    // (with `shownOnly`, those whose box does are taken, the rest passed
    // over), is lower than the one before or on the same line and further
    // right, and its centre reads back as it. Returns how many lines they
    // lie on.
    int checkCharacters(int from, int to, bool shownOnly = false) {
        const QString whole = guideText();
        QRect before;
        int lines = 0;
        for (int offset = from; offset < to; ++offset) {
            if (whole.at(offset) == u'\n')
                continue;
            const QRect r = box(offset);
            const QString what = QStringLiteral("'%1' at %2, box %3,%4 %5x%6")
                                     .arg(whole.at(offset))
                                     .arg(offset)
                                     .arg(r.x())
                                     .arg(r.y())
                                     .arg(r.width())
                                     .arg(r.height());
            if (shownOnly && !r.isEmpty() && !editorRect.contains(r))
                continue;
            if (r.isEmpty() || !editorRect.contains(r)) {
                ADD_FAILURE() << "not in the editor " << editorRect.x() << "," << editorRect.y() << " "
                              << editorRect.width() << "x" << editorRect.height() << ": " << what.toStdString();
                return lines;
            }
            if (before.isNull() || r.top() >= before.bottom()) {
                ++lines;
            } else if (r.top() != before.top() || r.left() < before.right()) {
                ADD_FAILURE() << "neither on a lower line nor further right on the same one: " << what.toStdString()
                              << ", the one before at " << before.x() << "," << before.y();
                return lines;
            }
            const int read = offsetAt(r.center());
            if (read != offset) {
                ADD_FAILURE() << "the character at the centre of " << what.toStdString() << " is " << read;
                return lines;
            }
            before = r;
        }
        return lines;
    }

    AtspiText* text = nullptr;
    QRect editorRect;
};

TEST_F(EditorTextInterface, CharacterBoxesAndOffsetsAreWhereTheTextIsDrawn) {
    openGuide();
    ASSERT_FALSE(HasFatalFailure());
    const QString whole = guideText();
    const int listEnd = int(whole.indexOf("## Second"));
    const int paragraphStart = int(whole.indexOf("This paragraph"));
    const int paragraphEnd = int(whole.indexOf("\n", paragraphStart));

    // Heading, wrapped paragraph and list each on lines of their own; the
    // paragraph on at least two.
    EXPECT_GE(checkCharacters(paragraphStart, paragraphEnd), 2) << "the paragraph does not wrap";
    EXPECT_EQ(checkCharacters(0, listEnd), 1 + checkCharacters(paragraphStart, paragraphEnd) + 2);
    // A line read out is the line drawn: the wrapped paragraph's second
    // line from its first character up to the first one on the line below.
    int second = paragraphStart;
    while (second < paragraphEnd && box(second).top() == box(paragraphStart).top())
        ++second;
    ASSERT_LT(second, paragraphEnd);
    GError* error = nullptr;
    // The toolkit's bridge answers lines by boundary, not by granularity.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    AtspiTextRange* line = atspi_text_get_text_at_offset(text, second + 1, ATSPI_TEXT_BOUNDARY_LINE_START, &error);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_clear_error(&error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->start_offset, second);
    EXPECT_GT(box(line->end_offset).top(), box(second).top()) << "the line ends before the line drawn does";
    EXPECT_EQ(box(line->end_offset - 1).top(), box(second).top()) << "the line runs past the line drawn";
    EXPECT_EQ(QString::fromUtf8(line->content), whole.mid(second, line->end_offset - second));
    g_free(line->content);
    g_free(line);

    // Outside the text there is no character.
    EXPECT_EQ(offsetAt(editorRect.bottomRight() - QPoint(2, 2)), -1);

    // A click on the left half of a character puts the caret before it:
    // what the boxes say is what the view shows.
    for (const char* word : {"Guide", "wrap", "second item"}) {
        const int offset = int(whole.indexOf(QLatin1String(word)));
        const QRect r = box(offset + 1);
        ASSERT_FALSE(r.isEmpty()) << word;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(r.left() + 1), QString::number(r.center().y()), "click", "1"}));
        EXPECT_TRUE(waitUntil([&] { return caret() == offset + 1; })) << word << ": the caret is at " << caret();
    }
}

TEST_F(EditorTextInterface, BoxesFollowTheViewOnceItScrolls) {
    openGuide();
    ASSERT_FALSE(HasFatalFailure());
    const QString whole = guideText();
    ASSERT_TRUE(key("ctrl+End"));
    ASSERT_TRUE(waitUntil([&] { return caret() == whole.size(); })) << caret();
    spin(500);
    // The last paragraphs show at the bottom; the heading is above the view.
    const int last = int(whole.indexOf("Paragraph 58"));
    EXPECT_EQ(checkCharacters(last, int(whole.size())), 4);
    EXPECT_LT(box(0).bottom(), editorRect.top());
    EXPECT_EQ(offsetAt(box(0).center()), -1) << "a character above the view is at no point of the screen";

    // Back at the top and a wheel step down: the view's top line lies
    // inside a paragraph, and what shows still reads where it is drawn.
    ASSERT_TRUE(key("ctrl+Home"));
    ASSERT_TRUE(waitUntil([&] { return caret() == 0; })) << caret();
    spin(500);
    const QPoint middle = editorRect.center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "5"}));
    ASSERT_TRUE(waitUntil([&] { return !editorRect.contains(box(0)); })) << "the view did not scroll";
    spin(500);
    EXPECT_GE(checkCharacters(0, int(whole.indexOf("Paragraph 10")), true), 8);
}

} // namespace
} // namespace vantle
