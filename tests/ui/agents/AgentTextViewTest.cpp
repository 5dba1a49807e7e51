#include "RunPanelTestSupport.h"

#include "ui/agents/AgentTextView.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace vantle;

namespace {

// The view in a shown window of a reply's width.
struct Shown {
    explicit Shown(AgentTextView::Style style = AgentTextView::Style::reply) {
        auto* layout = new QVBoxLayout(&window);
        view = new AgentTextView(&window, style);
        layout->addWidget(view);
        layout->addStretch(1);
        window.resize(520, 900);
        window.show();
        test::spin(50);
    }
    QWidget window;
    AgentTextView* view = nullptr;
};

// What the document shows: its text, and each piece of it with its look.
QString drawn(const QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            const QTextCharFormat format = piece.charFormat();
            out += QStringLiteral("[%1|w%2 i%3 s%4 m%5 a%6 c%7]")
                       .arg(piece.text())
                       .arg(format.fontWeight())
                       .arg(format.fontItalic())
                       .arg(format.fontStrikeOut())
                       .arg(QFontInfo(format.font()).fixedPitch())
                       .arg(format.anchorHref())
                       .arg(format.foreground().color().name());
        }
        out += QStringLiteral("\u00b6\n");
    }
    return out;
}

// A long reply as agents write it: lines that close what they open, a
// fenced block with a blank line, emphasis over a line break, links.
QString longReply() {
    QString text = QStringLiteral("## Plan\nI'll read the **README** first, then [the guide](https://example.org/g).\n\n");
    for (int i = 1; i <= 60; ++i) {
        text += QStringLiteral("- Step %1: *check* the `set-up` notes and fix what is ~~old~~ out of date.\n").arg(i);
        if (i % 15 == 0)
            text += QStringLiteral("\n```sh\nmake test\n\nmake run\n```\nThat *ran\nwell*.\n\n");
    }
    return text + QStringLiteral("Done.");
}

// A streamed reply reaches the document piece by piece: what is settled is
// never taken out and laid out again, only the end where the text grows; and
// what shows at the end is what drawing the whole text at once shows.
TEST(AgentTextView, AStreamedTextIsLaidOutOnlyWhereItGrows) {
    for (const auto style : {AgentTextView::Style::reply, AgentTextView::Style::thought}) {
        const QString text = longReply();
        Shown streamed(style);
        QTextDocument* document = streamed.view->document();
        int lengthBefore = 0;
        int furthestBack = 0;
        QObject::connect(document, &QTextDocument::contentsChange, [&](int from, int, int) {
            furthestBack = std::max(furthestBack, lengthBefore - from);
        });
        QString sent;
        int size = 1;
        while (sent.size() < text.size()) {
            sent += text.mid(sent.size(), size);
            size = size % 37 + 3;
            lengthBefore = document->characterCount() - 1;
            streamed.view->setMarkdown(sent);
        }
        // Never further back than the line (or open fence) being written.
        EXPECT_LT(furthestBack, 120) << "the stream laid out again what it had shown";

        Shown whole(style);
        whole.view->setMarkdown(text);
        ASSERT_TRUE(test::waitUntil([&] { return whole.view->isDrawn() && streamed.view->isDrawn(); }));
        test::spin(50);
        EXPECT_EQ(drawn(*document), drawn(*whole.view->document()));
        EXPECT_EQ(streamed.view->height(), whole.view->height());

        // A long text is drawn a few slices a turn, not in one go.
        Shown longer(style);
        longer.view->setMarkdown(text.repeated(20));
        EXPECT_FALSE(longer.view->isDrawn()) << "a long text held the turn";
        EXPECT_TRUE(test::waitUntil([&] { return longer.view->isDrawn(); }, 30000));
    }
}

// Links open in the browser on a click, web addresses only; a drag that
// selects text over a link opens nothing; Return on a link opens it too.
TEST(AgentTextView, OpensOnlyWebLinksWhenClicked) {
    QList<QUrl> opened;
    const AgentTextView::LinkOpener previous =
        AgentTextView::setLinkOpener([&](const QUrl& url) { opened.append(url); });
    Shown shown;
    AgentTextView* view = shown.view;
    view->setMarkdown("Read [the docs](https://example.org/docs?a=1) or [plain](http://example.org).\n"
                      "Not these: [a file](file:///etc/passwd) [mail](mailto:a@example.org) "
                      "[script](javascript:alert(1)) [relative](./notes.md) [nohost](https:///x).");
    // The middle of a link's text, on screen.
    auto pointOf = [&](const QString& label) {
        QTextCursor cursor = view->document()->find(label);
        EXPECT_FALSE(cursor.isNull()) << label.toStdString();
        cursor.setPosition((cursor.selectionStart() + cursor.selectionEnd()) / 2);
        return view->cursorRect(cursor).center();
    };
    for (const QString label : {"a file", "mail", "script", "relative", "nohost", "the docs", "plain"})
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(label));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.org/docs?a=1"), QUrl("http://example.org")}));

    // Selecting across a link is no click.
    opened.clear();
    const QPoint from = pointOf("the docs");
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(60, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
    EXPECT_TRUE(opened.isEmpty());
    // A right click neither.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pointOf("plain"));
    EXPECT_TRUE(opened.isEmpty());

    // The keyboard: the caret in a link, Return.
    QTextCursor caret = view->document()->find("plain");
    caret.setPosition(caret.selectionStart() + 2);
    view->setTextCursor(caret);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://example.org")}));

    EXPECT_TRUE(AgentTextView::opensLink(QUrl("HTTPS://Example.org")));
    EXPECT_FALSE(AgentTextView::opensLink(QUrl("ftp://example.org")));
    AgentTextView::setLinkOpener(previous);
}

} // namespace
