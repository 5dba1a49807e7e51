/*
 * Writes a sample Markdown note to a temporary folder, opens it through a real
 * MarkdownEditorSession and shows it in a MarkdownEditorPane. PaneTest::SetUp goes from the file
 * to the index, then to the shown pane and the selected note, and ends with the text loaded and
 * the editor focused. The helpers work on that same session and pane: they find positions in the
 * session's text and set the cursor in the editor.
 */
#pragma once

// The editor pane in a plain window over a session with a fake environment,
// a sample note of the index open in it.
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/EditorFindBar.h"
#include "ui/editor/FloatingMarkdownToolbar.h"
#include "ui/editor/MarkdownTextAttributes.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/EditorGeometry.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include "support/TestUtil.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/editor/core/EditorCoreTestSupport.h"
#include "ui/editor/core/EditorFile.h"
#include "platform/Error.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>


namespace vantle::test {

// Tests locate places by searching this text, so adding an earlier copy of a word moves what they
// select.
inline constexpr const char* kSample = R"(---
tags: [planning, q3]
status: draft
---
# Launch plan

The **first** milestone ships the *editor*, with `inline code` and a [design note](https://example.com/note).

## Checklist

- [x] Book the venue
- [ ] Send the invitations
- Confirm the catering
1. Draft the press note
2. Post the announcement

> Quotes from the venue arrive by Friday,
> with the deposit terms.

```sh
make site && publish --draft
```

### Notes
***Go or no go*** closes the review.
)";

class PaneTest : public testing::Test {
protected:
    void SetUp() override {
        Fonts::installApplicationFont();
        Appearance::shared().setScheme(ColorScheme::dark);
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Notes");
        QDir().mkpath(folder);
        env.folder = folder;
        entry = FileEntry{QStringLiteral("plan"),
                          folder,
                          QStringLiteral("plan.md"),
                          QStringLiteral("Launch plan"),
                          std::nullopt,
                          0,
                          0};
        QFile file(MarkdownEditorSession::pathOf(entry));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSample);
        // Closing flushes the bytes, so the session finds the whole note on disk.
        file.close();
        session.setFileIndex({{entry.id, entry}}, {});

        pane.resize(900, 700);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        QApplication::setActiveWindow(&pane);
        pane.activateWindow();
        // The spy has to be connected before the load starts. wait() then runs the event loop
        // until the signal comes, for at most five seconds.
        QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
        session.selectFile(entry);
        ASSERT_TRUE(loaded.wait(5000));
        test::spin(20);
        pane.editor()->setFocus();
    }

    MarkdownTextEditor* editor() const { return pane.editor(); }

    // A note of `text` added to the index beside the open one, and opened.
    FileEntry openNewNote(const QString& id, const QString& text) {
        const FileEntry note{id, folder, id + QStringLiteral(".md"), id, std::nullopt, 0, 0};
        QFile file(MarkdownEditorSession::pathOf(note));
        // Recorded without a fatal assertion, which could not be used in a function that returns a
        // value.
        if (!file.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << id.toStdString();
        file.write(text.toUtf8());
        file.close();
        session.setFileIndex({{entry.id, entry}, {note.id, note}}, {});
        // Does not wait for the load as SetUp does, so the caller must wait before it reads the
        // new text.
        session.selectFile(note);
        return note;
    }

    // The sample repeated past `length` UTF-16 units.
    static QString sampleLongerThan(qsizetype length) {
        QString text;
        // Stops only above `length`, so the result is strictly longer and even a length of 0 gives
        // one full copy.
        while (text.size() <= length)
            text += QString::fromUtf8(kSample);
        return text;
    }

    void select(qsizetype from, qsizetype length) {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(int(from));
        // The anchor stays at `from` and the cursor ends behind the last selected character.
        cursor.setPosition(int(from + length), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }

    // Takes the first occurrence: "venue" selects the one in the checklist, not the one in the
    // quote. The word must occur, since a failed search gives -1, which is no position.
    void selectWord(const QString& word) { select(session.content().indexOf(word), word.size()); }

    void save(const QString& name) {
        test::spin(30);
        const QImage image = pane.grab().toImage();
        const QString dir =
            qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + name + QStringLiteral(".png")));
    }

    QTemporaryDir dir;
    QString folder;
    FileEntry entry;
    // The order of these members matters: the session is built on the environment and the
    // scheduler, and the pane on the session, so each must be declared before its user and is
    // destroyed after it.
    test::FakeEnvironment env;
    test::ManualScheduler scheduler;
    MarkdownEditorSession session{env, scheduler};
    MarkdownEditorPane pane{session};
};

} // namespace vantle::test
