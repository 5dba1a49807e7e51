// The editor pane while a note loads and when it cannot be read or saved:
// keys and clicks made meanwhile are applied in order, and no word is lost.
#include "MarkdownEditorPaneFixture.h"

namespace vantle {
namespace {

using namespace vantle::test;

// Pixels of the text view that are not its background.
int inkedPixels(MarkdownTextEditor* editor) {
    const QImage image = editor->viewport()->grab().toImage();
    const QColor base = editor->palette().color(QPalette::Base);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y) != base;
    return inked;
}

// Keys typed into a note before its text is in are never shown and dropped:
// the view shows nothing meanwhile (the header says the note is loading, the
// view neither a second notice nor the note before), keeps the keys, and
// types them at the caret's place once the text is in, where they are saved
// like any typing.
TEST_F(PaneTest, KeysTypedWhileANoteLoadsAreKeptAndSaved) {
    const QString large = sampleLongerThan(MarkdownTextEditor::backgroundBuildLength);
    // Too long to be styled: put into the view in slices.
    const QString huge = sampleLongerThan(MarkdownTextAttributes::maximumStyledLength);
    struct Case {
        const char* name;
        QString text;
        // Typed while the text is read from disk, else once the read is back
        // and the view is still building the text.
        bool whileReading;
    };
    const Case cases[] = {
        {"small, while reading", QString::fromUtf8(kSample), true},
        {"large, while reading", large, true},
        {"large, while building", large, false},
        {"too long to style, while reading", huge, true},
        {"too long to style, while put in", huge + QStringLiteral("end\n"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        const FileEntry note = openNewNote(QStringLiteral("load%1").arg(n++), c.text);
        QFile file(MarkdownEditorSession::pathOf(note));
        if (!c.whileReading) {
            ASSERT_TRUE(loaded.wait(10000)) << c.name;
        }
        ASSERT_TRUE(editor()->isLoading()) << c.name;
        EXPECT_EQ(inkedPixels(editor()), 0) << c.name;
        // Until the text is in, the view may still show the note before.
        const QString shown = editor()->currentText();
        QTest::keyClicks(editor(), QStringLiteral("ab"));
        QTest::keyClick(editor(), Qt::Key_Return);
        // On a busy machine the text can be in already (the keys then stand
        // at the caret); while it is not, the keys are not shown.
        if (editor()->isLoading()) {
            EXPECT_EQ(editor()->currentText(), shown) << c.name << ": shown before the text";
        }
        ASSERT_TRUE(test::waitUntil([&] { return !editor()->isLoading(); }, 20000)) << c.name;
        test::spin(10);
        EXPECT_GT(inkedPixels(editor()), 0) << c.name << ": the text is shown once in";
        EXPECT_EQ(session.content(), QStringLiteral("ab\n") + c.text) << c.name;
        EXPECT_EQ(editor()->currentText(), session.content()) << c.name;
        EXPECT_TRUE(editor()->document()->toPlainText() == session.content()) << c.name << ": the document's text";
        EXPECT_EQ(editor()->textCursor().position(), 3) << c.name;
        // Styled as it was built: a heading sits apart from the text above.
        const QTextBlock heading = editor()->document()->findBlock(int(editor()->currentText().indexOf("## Checklist")));
        if (c.text.size() <= MarkdownTextAttributes::maximumStyledLength) {
            EXPECT_GT(heading.blockFormat().topMargin(), MarkdownTextAttributes::baseParagraph().topMargin()) << c.name;
        }
        EXPECT_TRUE(session.isEditorDirty()) << c.name;
        session.saveNow();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("ab\n") + c.text) << c.name;
        file.close();
    }
}

// A note too long to be styled says so above its plain text, once it is
// in; a note that is styled says nothing, and deleting below the length
// that is styled takes the words away with the plain look.
TEST_F(PaneTest, ANoteTooLongToStyleSaysWhyItIsPlain) {
    QLabel* notice = pane.noticeLabel();
    EXPECT_FALSE(notice->isVisibleTo(&pane)) << notice->text().toStdString();

    const QString huge = sampleLongerThan(MarkdownTextAttributes::maximumStyledLength);
    openNewNote(QStringLiteral("huge"), huge);
    ASSERT_TRUE(test::waitUntil([&] { return !editor()->isLoading(); }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return notice->isVisibleTo(&pane); }));
    EXPECT_EQ(notice->text(), MarkdownEditorPane::unstyledNoticeText());
    EXPECT_EQ(notice->text(), "This note is large, so it is shown without formatting.");
    // The system's voice, not a warning.
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), Theme::textSecondary().resolved());

    // Cut back to what is styled.
    editor()->setFocus();
    QTextCursor cursor = editor()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(int(huge.size() - MarkdownTextAttributes::maximumStyledLength + 10),
                       QTextCursor::KeepAnchor);
    editor()->setTextCursor(cursor);
    QTest::keyClick(editor(), Qt::Key_Delete);
    ASSERT_TRUE(test::waitUntil(
        [&] { return session.content().size() <= MarkdownTextAttributes::maximumStyledLength; }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return !notice->isVisibleTo(&pane); }));

    openNewNote(QStringLiteral("small"), QString::fromUtf8(kSample));
    ASSERT_TRUE(test::waitUntil([&] { return !editor()->isLoading(); }, 20000));
    EXPECT_FALSE(notice->isVisibleTo(&pane));
}

// A click and Ctrl+End made while a long note loads place the caret for
// the letters after them, in order, once the text is in: the words land
// where the person put them, not over the note's heading.
TEST_F(PaneTest, ClicksAndMovesWhileANoteLoadsApplyInOrder) {
    const QString large = sampleLongerThan(MarkdownTextEditor::backgroundBuildLength);
    const QString huge = sampleLongerThan(MarkdownTextAttributes::maximumStyledLength);
    // A point in the open note's heading (the long notes start with the
    // same lines).
    QTextCursor at = editor()->textCursor();
    at.setPosition(int(session.content().indexOf(QStringLiteral("Launch")) + 3));
    const QPoint wordPoint = editor()->cursorRect(at).center();
    struct Case {
        const char* name;
        QString text;
        bool click; // else Ctrl+End
    };
    const Case cases[] = {
        {"large, a click", large, true},
        {"large, Ctrl+End", large, false},
        {"too long to style, a click", huge, true},
        {"too long to style, Ctrl+End", huge, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        openNewNote(QStringLiteral("moves%1").arg(n++), c.text);
        ASSERT_TRUE(editor()->isLoading()) << c.name;
        QTest::keyClicks(editor(), QStringLiteral("a"));
        if (c.click)
            QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, wordPoint);
        else
            QTest::keyClick(editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor(), QStringLiteral("TYPED"));
        ASSERT_TRUE(test::waitUntil([&] { return !editor()->isLoading(); }, 20000)) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return session.content().contains(QStringLiteral("TYPED")); }, 5000))
            << c.name;
        // "a" went in at the caret the note opened with, before the move;
        // the word where the move put the caret.
        const QString content = session.content();
        const qsizetype typed = content.indexOf(QStringLiteral("TYPED"));
        EXPECT_TRUE(QString(content).remove(typed, 5) == QStringLiteral("a") + c.text)
            << c.name << ": " << content.left(80).toStdString();
        EXPECT_EQ(editor()->currentText(), content) << c.name;
        if (c.click) {
            EXPECT_GT(typed, 1) << c.name << ": the click did not move the caret";
            // Without the word (one undo step), the point falls where the
            // word went: where the click pointed in the text as drawn.
            QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(editor()->currentText() == QStringLiteral("a") + c.text) << c.name;
            EXPECT_EQ(editor()->cursorForPosition(wordPoint).position(), typed) << c.name;
        } else {
            EXPECT_EQ(typed, content.size() - 5) << c.name;
        }
    }
}

// Typing in the very turn a text goes in (a cached note shown at once) is
// an edit like any other.
TEST_F(PaneTest, TypingInTheTurnATextGoesInIsKept) {
    const FileEntry other{QStringLiteral("other"), folder, QStringLiteral("other.md"), QStringLiteral("other"),
                          std::nullopt, 0, 0};
    QFile file(MarkdownEditorSession::pathOf(other));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Other\n");
    file.close();
    session.setFileIndex({{entry.id, entry}, {other.id, other}}, {});
    session.buffer().cacheContent(QStringLiteral("# Other\n"), other.id);
    session.selectFile(other);
    ASSERT_FALSE(editor()->isLoading());
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_EQ(editor()->currentText(), QStringLiteral("x# Other\n"));
    EXPECT_EQ(session.content(), QStringLiteral("x# Other\n"));
    EXPECT_TRUE(session.isEditorDirty());
}

TEST_F(PaneTest, AnUnreadableFileShowsItsNotice) {
    const FileEntry bad{
        QStringLiteral("bad"), folder, QStringLiteral("bad.md"), QStringLiteral("bad"), {}, 0, 0};
    const QByteArray latin1("# Caf\xe9 menu\r\nsecond line\n");
    QFile file(MarkdownEditorSession::pathOf(bad));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(latin1);
    file.close();
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.selectFile(bad);
    ASSERT_TRUE(loaded.wait(5000));
    test::spin(10);
    EXPECT_TRUE(editor()->isReadOnly());
    EXPECT_EQ(editor()->currentText(), QStringLiteral("# Caf\uFFFD menu\nsecond line\n"));
    EXPECT_TRUE(pane.noticeLabel()->isVisible());
    EXPECT_EQ(pane.noticeLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(pane.noticeLabel()->text().contains(QStringLiteral("read-only")));
    QTest::keyClicks(editor(), QStringLiteral("typed"));
    session.saveNow();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), latin1);
}

// A save that fails says so above the text, with where the words are kept,
// and offers no choice (the write is tried again); once a write goes
// through, the notice goes.
TEST_F(PaneTest, AFailedSaveSaysWhereTheWordsAreKept) {
    bool fail = true;
    session.setWriterForTesting([&fail](const QString& path, const QString& content, const std::optional<EditorFile::Stamp>& expected) {
        if (fail)
            throw Error(QStringLiteral("No space left on device"));
        return EditorFile::write(path, content, expected);
    });
    select(session.content().size(), 0);
    QTest::keyClicks(editor(), QStringLiteral("More."));
    scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
    test::spin(10);
    const QString copy = folder + QStringLiteral("/plan (unsaved).md");
    EXPECT_TRUE(pane.noticeLabel()->isVisible());
    EXPECT_EQ(pane.noticeLabel()->text(),
              QStringLiteral("This file could not be saved: No space left on device. A copy of your edits is in ") +
                  copy + u'.');
    for (StyledButton* button : pane.findChildren<StyledButton*>()) {
        if (button->text() == QStringLiteral("Keep My Changes") ||
            button->text() == QStringLiteral("Reload from Disk")) {
            EXPECT_FALSE(button->isVisible()) << button->text().toStdString();
        }
    }
    EXPECT_FALSE(editor()->isReadOnly()) << "typing goes on";
    fail = false;
    scheduler.advance(MarkdownEditorSession::retryDelayMs);
    test::spin(10);
    EXPECT_FALSE(pane.noticeLabel()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// Words of the note set aside earlier: the note says where when it opens,
// and Restore Edits brings them back as typed text, saved into the note,
// after which the copy is gone and the notice with it. When the note is not
// known to hold the text the words were typed on (another program changed
// it, or nothing recorded what it was), the note's text is kept beside it
// first, and the notice says so before and where after, with nothing more
// to restore.
TEST_F(PaneTest, ANoteOffersItsKeptCopyAndRestoresIt) {
    const QString copy = folder + QStringLiteral("/plan (unsaved).md");
    const QString told = QStringLiteral("Unsaved edits of this note were kept in ") + copy + u'.';
    const QString before = editor()->currentText();
    for (const bool baseKnown : {true, false}) {
        SCOPED_TRACE(baseKnown);
        {
            QFile note(MarkdownEditorSession::pathOf(entry));
            ASSERT_TRUE(note.open(QIODevice::WriteOnly));
            note.write(kSample);
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("# Launch plan\n\nKept words.\n");
        }
        env.recordAsWritten(copy, baseKnown ? std::optional(MarkdownEditorSession::digestOf(before))
                                            : std::nullopt);
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.closeFile();
        session.selectFile(entry);
        ASSERT_TRUE(loaded.wait(5000));
        test::spin(10);
        EXPECT_TRUE(pane.noticeLabel()->isVisible());
        EXPECT_EQ(pane.noticeLabel()->text(),
                  baseKnown ? told
                            : told + QStringLiteral(" This note changed after they were kept: Restore Edits keeps "
                                                    "the note's text as it is now in a copy beside it."));
        StyledButton* restore = nullptr;
        for (StyledButton* button : pane.findChildren<StyledButton*>()) {
            if (button->text() == QStringLiteral("Restore Edits"))
                restore = button;
        }
        ASSERT_NE(restore, nullptr);
        ASSERT_TRUE(restore->isVisible());
        QTest::mouseClick(restore, Qt::LeftButton);
        test::spin(10);
        EXPECT_EQ(editor()->currentText(), QStringLiteral("# Launch plan\n\nKept words.\n"));
        scheduler.advance(MarkdownEditorSession::autosaveDelayMs);
        QFile note(MarkdownEditorSession::pathOf(entry));
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        EXPECT_EQ(note.readAll(), QByteArray("# Launch plan\n\nKept words.\n"));
        EXPECT_FALSE(QFileInfo::exists(copy));
        const QString aside = folder + QStringLiteral("/plan (unsaved 2).md");
        EXPECT_EQ(pane.noticeLabel()->isVisible(), !baseKnown);
        EXPECT_EQ(QFileInfo::exists(aside), !baseKnown);
        if (!baseKnown) {
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray(kSample));
            EXPECT_TRUE(pane.noticeLabel()->text().contains(aside)) << pane.noticeLabel()->text().toStdString();
            EXPECT_FALSE(restore->isVisible()) << "the note's own text is not the person's words";
        }
    }
}

// The conflict notice's and the find bar's buttons are the program's own,
// like every other button, not the desktop's stock grey ones.
} // namespace
} // namespace vantle
