#include "CaptureScreenFixture.h"

#include "capture/CaptureDraft.h"
#include "capture/ShortcutSettings.h"

#include "ui/capture/AccessibilityAlert.h"
#include "ui/capture/SnippetCaptureSheetModel.h"
#include "ui/components/StyledButton.h"

#include "model/DatabaseManager.h"
#include "platform/NotificationCenter.h"
#include "vault/FolderManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vantle {
namespace {

using test::waitUntil;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CaptureSheetTest : public ::testing::Test, public test::CaptureScreenFixture {};

TEST_F(CaptureSheetTest, CaptureWithSelectionFillsTheReusedWindow) {
    reader->text = QStringLiteral("  selected words \n");
    ASSERT_TRUE(captureAndShow());
    SnippetCaptureWindow* first = window();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Capture Snippet"));
    // 560 × 400, or as tall as the sheet has needed so far.
    EXPECT_EQ(first->width(), 560);
    EXPECT_GE(first->height(), std::max(400, sheet()->layout()->totalHeightForWidth(sheet()->width())));
    EXPECT_LE(first->height(), 420);
    EXPECT_EQ(sheet()->width(), 520);
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("  selected words \n"));
    EXPECT_TRUE(sheet()->titleField()->text().isEmpty());
    EXPECT_FALSE(sheet()->prefilledRow()->isHidden());
    EXPECT_TRUE(sheet()->messageLabel()->isHidden());
    EXPECT_TRUE(sheet()->placeholder()->isHidden());
    EXPECT_TRUE(sheet()->limitedCaptureRow()->isHidden());
    EXPECT_EQ(coordinator().capturedSelection(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sheet()->editor()->hasFocus(); }, 2000));
    // The caret waits after the text put in: Return goes on below it.
    QTest::keyClick(sheet()->editor(), Qt::Key_Return);
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("  selected words \n\n"));
    QTest::keyClick(sheet()->editor(), Qt::Key_Backspace);

    // What was typed stays through a capture that brings nothing; the
    // window is the same.
    QTest::keyClicks(sheet()->titleField(), QStringLiteral("draft"));
    QTest::keyClicks(sheet()->editor(), QStringLiteral(" more"));
    reader->text.reset();
    ASSERT_TRUE(captureAndShow());
    EXPECT_EQ(window(), first);
    EXPECT_EQ(sheet()->titleField()->text(), QStringLiteral("draft"));
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("  selected words \n more"));
    EXPECT_TRUE(sheet()->replaceRow()->isHidden());
    // A capture with text asks before it takes the typed text's place.
    reader->text = QStringLiteral("newer");
    ASSERT_TRUE(captureAndShow());
    EXPECT_FALSE(sheet()->replaceRow()->isHidden());
    EXPECT_EQ(sheet()->titleField()->text(), QStringLiteral("draft"));
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("  selected words \n more"));
    QTest::mouseClick(sheet()->replaceButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet()->replaceRow()->isHidden());
    EXPECT_TRUE(sheet()->titleField()->text().isEmpty());
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("newer"));
    EXPECT_FALSE(sheet()->prefilledRow()->isHidden());

    // Nothing typed since: an empty capture empties the sheet.
    reader->text.reset();
    ASSERT_TRUE(captureAndShow());
    EXPECT_EQ(window(), first);
    EXPECT_TRUE(sheet()->titleField()->text().isEmpty());
    EXPECT_TRUE(sheet()->editor()->toPlainText().isEmpty());
    EXPECT_TRUE(sheet()->prefilledRow()->isHidden());
    EXPECT_FALSE(sheet()->placeholder()->isHidden());
    EXPECT_FALSE(sheet()->messageLabel()->isHidden());
    EXPECT_EQ(sheet()->messageLabel()->text(), SnippetCaptureCoordinator::kNoTextMessage);
    EXPECT_EQ(sheet()->editor()->accessibleDescription(), QStringLiteral("Paste or type a snippet"));
    EXPECT_FALSE(sheet()->saveButton()->isEnabled());

    // Closing the window tells the coordinator; the next capture shows it again.
    first->close();
    EXPECT_FALSE(coordinator().isPresented());
    ASSERT_TRUE(waitUntil([&] { return !first->isVisible(); }));
    reader->text = QStringLiteral("again");
    ASSERT_TRUE(captureAndShow());
    EXPECT_EQ(window(), first);
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("again"));
}

// Titled and closable only: no minimise or maximise button is asked for,
// and the window's size is fixed (a window manager offers no resizing or
// maximising then), also once the hint rows have made it taller.
TEST_F(CaptureSheetTest, TheWindowIsTitledAndClosableOnly) {
    reader->text = QStringLiteral("words");
    ASSERT_TRUE(captureAndShow());
    SnippetCaptureWindow* shown = window();
    const Qt::WindowFlags flags = shown->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
    EXPECT_EQ(shown->size(), shown->minimumSize());

    // Every hint row at once, and a long failure: taller, still fixed, and
    // the whole sheet inside.
    reader->text.reset();
    ASSERT_TRUE(captureAndShow());
    trust->trusted = false;
    coordinator().refreshTrust();
    ASSERT_TRUE(waitUntil([&] { return !sheet()->limitedCaptureRow()->isHidden(); }));
    sheet()->editor()->setPlainText(QStringLiteral("text"));
    store->folderManager().registerFolder(QStringLiteral("/proc/self/vantle-no-such-folder"));
    sheet()->model().save();
    ASSERT_TRUE(waitUntil([&] { return !sheet()->errorLabel()->isHidden(); }));
    test::spin(30);
    EXPECT_GT(shown->height(), SnippetCaptureWindow::kHeight);
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
    EXPECT_EQ(shown->size(), shown->minimumSize());
    EXPECT_GE(shown->height(), sheet()->layout()->totalHeightForWidth(sheet()->width()));
    EXPECT_EQ(shown->width(), SnippetCaptureWindow::kWidth);
}

TEST_F(CaptureSheetTest, CancelHidesAndKeepsTheTextUntilTheNextCapture) {
    ASSERT_TRUE(captureAndShow());
    QTest::keyClicks(sheet()->editor(), QStringLiteral("typed"));
    EXPECT_TRUE(sheet()->placeholder()->isHidden());
    EXPECT_TRUE(sheet()->editor()->accessibleDescription().isEmpty());
    QTest::keyClick(sheet()->editor(), Qt::Key_Escape);
    EXPECT_FALSE(coordinator().isPresented());
    ASSERT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
    EXPECT_EQ(sheet()->model().text(), QStringLiteral("typed"));

    ASSERT_TRUE(captureAndShow());
    EXPECT_TRUE(sheet()->editor()->toPlainText().isEmpty());
}

TEST_F(CaptureSheetTest, SaveWritesTheNoteAndHandsItToTheMainWindow) {
    QTemporaryDir vault;
    store->folderManager().registerFolder(vault.path());
    ASSERT_TRUE(captureAndShow());
    sheet()->model().setClockForTesting([] { return 1772748429.0; }); // 2026-03-05 22:07:09 UTC

    sheet()->editor()->setPlainText(QStringLiteral("  \n\t "));
    EXPECT_FALSE(sheet()->saveButton()->isEnabled()); // blanks only
    sheet()->editor()->clear();
    QTest::keyClicks(sheet()->titleField(), QStringLiteral("Meeting Notes"));
    QTest::keyClicks(sheet()->editor(), QStringLiteral("Ship it"));
    ASSERT_TRUE(sheet()->saveButton()->isEnabled());

    QSignalSpy reopen(&NotificationCenter::shared(), &NotificationCenter::posted);
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);

    const QList<FileEntry> files = store->db().fetchFiles(vault.path());
    ASSERT_EQ(files.size(), 1);
    const FileEntry& note = files.first();
    EXPECT_EQ(note.relativePath, QStringLiteral("notes/2026-03-05-meeting-notes.md"));
    EXPECT_EQ(note.title, QStringLiteral("Meeting Notes"));
    EXPECT_EQ(readAll(vault.path() + QStringLiteral("/notes/2026-03-05-meeting-notes.md")),
              "---\ntype: snippet\nsource: manual\ncaptured_at: 2026-03-05T22:07:09Z\n---\n\n# Meeting "
              "Notes\n\nShip it\n");
    EXPECT_EQ(store->pendingSection(), AppSection::files);
    EXPECT_EQ(store->pendingFileToOpen(), note.id);
    ASSERT_EQ(reopen.size(), 1);
    EXPECT_EQ(reopen.first().at(0).toString(), QStringLiteral("vantle.reopenMainWindow"));
    ASSERT_TRUE(store->toast().has_value());
    EXPECT_EQ(store->toast()->message, QStringLiteral("Saved to notes/2026-03-05-meeting-notes.md"));
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::success);
    EXPECT_FALSE(coordinator().isPresented());
    ASSERT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
    EXPECT_TRUE(sheet()->model().text().isEmpty());
    EXPECT_TRUE(sheet()->model().title().isEmpty());
}

TEST_F(CaptureSheetTest, SaveWithoutAFolderUsesTheDefaultWithoutRegisteringIt) {
    ASSERT_TRUE(captureAndShow());
    QTest::keyClicks(sheet()->editor(), QStringLiteral("loose thought"));
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);
    const QString folder = FolderManager::defaultFolderPath();
    const QList<FileEntry> files = store->db().fetchFiles(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + u'/' + files.first().relativePath));
    EXPECT_TRUE(store->folderManager().folders().isEmpty());
}

TEST_F(CaptureSheetTest, FailedSaveShowsWhyAndChangesNothing) {
    QTemporaryDir vault;
    store->folderManager().registerFolder(vault.path());
    {
        QFile blocker(vault.path() + QStringLiteral("/notes"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    ASSERT_TRUE(captureAndShow());
    QTest::keyClicks(sheet()->titleField(), QStringLiteral("Kept"));
    QTest::keyClicks(sheet()->editor(), QStringLiteral("kept text"));
    QSignalSpy reopen(&NotificationCenter::shared(), &NotificationCenter::posted);
    QTest::mouseClick(sheet()->saveButton(), Qt::LeftButton);

    EXPECT_FALSE(sheet()->errorLabel()->isHidden());
    EXPECT_TRUE(
        sheet()->errorLabel()->text().startsWith(QStringLiteral("Save failed: Couldn't create the folder ")))
        << sheet()->errorLabel()->text().toStdString();
    EXPECT_TRUE(coordinator().isPresented());
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(sheet()->titleField()->text(), QStringLiteral("Kept"));
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("kept text"));
    EXPECT_FALSE(store->toast().has_value()) << store->toast()->message.toStdString();
    EXPECT_EQ(store->pendingSection(), std::nullopt);
    EXPECT_EQ(store->pendingFileToOpen(), std::nullopt);
    EXPECT_TRUE(reopen.isEmpty());
    EXPECT_TRUE(store->db().fetchAllFiles().isEmpty());
    EXPECT_EQ(readAll(vault.path() + QStringLiteral("/notes")), "not a folder");

    // The next capture clears the error; the text that failed to save is
    // still the user's.
    ASSERT_TRUE(captureAndShow());
    EXPECT_TRUE(sheet()->errorLabel()->isHidden());
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("kept text"));
}

// Typed text is on disk a moment after the keys, and a program that went
// (quit, crash) finds it again at the next capture, which asks before its
// selection takes the text's place. Cancel is the one discard.
TEST_F(CaptureSheetTest, TypedTextIsKeptOnDiskAndOfferedAtTheNextCapture) {
    reader->text = QStringLiteral("picked");
    ASSERT_TRUE(captureAndShow());
    EXPECT_FALSE(CaptureDraft::load());
    QElapsedTimer clock;
    clock.start();
    QTest::keyClicks(sheet()->titleField(), QStringLiteral("Plan"));
    QTest::keyClicks(sheet()->editor(), QStringLiteral(" and mine"));
    const auto kept = [](const QString& title, const QString& text) {
        const std::optional<CaptureDraft> draft = CaptureDraft::load();
        return draft && draft->title == title && draft->text == text;
    };
    ASSERT_TRUE(waitUntil([&] { return kept("Plan", "picked and mine"); }, 5000));
    EXPECT_LT(clock.elapsed(), 3000);

    // More keys, and the program goes before the next write is due.
    QTest::keyClicks(sheet()->editor(), QStringLiteral("!"));
    capture.reset();
    EXPECT_TRUE(kept("Plan", "picked and mine!"));

    capture = std::make_unique<SnippetCapture>(reader, trust, &shortcut);
    capture->configure(store.get());
    reader->text = QStringLiteral("a later selection");
    ASSERT_TRUE(captureAndShow());
    EXPECT_EQ(sheet()->titleField()->text(), QStringLiteral("Plan"));
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("picked and mine!"));
    EXPECT_FALSE(sheet()->replaceRow()->isHidden());
    // Kept: the new selection is dropped, the text is still the user's.
    QTest::mouseClick(sheet()->keepMineButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet()->replaceRow()->isHidden());
    EXPECT_EQ(coordinator().capturedSelection(), std::nullopt);
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("picked and mine!"));
    EXPECT_TRUE(kept("Plan", "picked and mine!"));

    // Cancel discards.
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(CaptureDraft::load());
    reader->text.reset();
    ASSERT_TRUE(captureAndShow());
    EXPECT_TRUE(sheet()->editor()->toPlainText().isEmpty());
    EXPECT_TRUE(sheet()->replaceRow()->isHidden());
}

// A draft that cannot be written (here a folder stands in its place: the
// data folder's mode is set again whenever its path is asked for): the
// sheet says so
// and tries again; once it can be written the words reach the disk, by the
// next try or by a quit that comes first.
TEST_F(CaptureSheetTest, ADraftThatCannotBeWrittenIsToldTriedAgainAndWrittenAtQuit) {
    ASSERT_TRUE(captureAndShow());
    const auto kept = [](const QString& text) {
        const std::optional<CaptureDraft> draft = CaptureDraft::load();
        return draft && draft->text == text;
    };
    const auto told = [&] {
        return !sheet()->errorLabel()->isHidden() &&
               sheet()->errorLabel()->text().startsWith(SnippetCaptureSheetModel::kDraftFailedPrefix);
    };
    const QString inTheWay = CaptureDraft::path() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(inTheWay));
    QTest::keyClicks(sheet()->editor(), QStringLiteral("first words"));
    ASSERT_TRUE(waitUntil(told)) << sheet()->errorLabel()->text().toStdString();
    ASSERT_TRUE(QDir(CaptureDraft::path()).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return kept(QStringLiteral("first words")); }));
    EXPECT_TRUE(waitUntil([&] { return sheet()->errorLabel()->isHidden(); }));

    ASSERT_TRUE(QFile::remove(CaptureDraft::path()));
    ASSERT_TRUE(QDir().mkpath(inTheWay));
    QTest::keyClicks(sheet()->editor(), QStringLiteral(" and more"));
    ASSERT_TRUE(waitUntil(told));
    ASSERT_TRUE(QDir(CaptureDraft::path()).removeRecursively());
    // Quit before the next try.
    capture.reset();
    EXPECT_TRUE(kept(QStringLiteral("first words and more")));
}

// The alert's button of that text.
QAbstractButton* buttonOf(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Keys typed between the shortcut and the sheet's focus reach the sheet's
// field, in order, also when access was asked for first and granted; a
// refusal drops them, never leaving them for another window.
TEST_F(CaptureSheetTest, KeysTypedAfterTheShortcutGoIntoTheSheetOrNowhere) {
    using Held = GlobalShortcut::HeldKey;
    shortcut.typedAfterPress = {Held{Qt::Key_H, Qt::ShiftModifier, QStringLiteral("H")},
                                Held{Qt::Key_I, {}, QStringLiteral("i")},
                                Held{Qt::Key_Return, {}, QStringLiteral("\r")},
                                Held{Qt::Key_X, {}, QStringLiteral("x")},
                                Held{Qt::Key_Backspace, {}, QStringLiteral("\b")}};
    reader->text = QStringLiteral("picked ");
    ASSERT_TRUE(captureAndShow());
    ASSERT_TRUE(waitUntil([&] { return sheet()->editor()->toPlainText() == QStringLiteral("picked Hi\n"); }, 3000))
        << sheet()->editor()->toPlainText().toStdString();
    EXPECT_TRUE(shortcut.typedAfterPress.isEmpty());
    // Pressed again while the sheet has the keys: no focus change comes,
    // and the keys still arrive.
    ASSERT_TRUE(sheet()->editor()->hasFocus());
    shortcut.typedAfterPress = {Held{Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!")}};
    reader->text.reset();
    ASSERT_TRUE(captureAndShow());
    EXPECT_TRUE(waitUntil([&] { return sheet()->editor()->toPlainText() == QStringLiteral("picked Hi\n!"); }, 3000))
        << sheet()->editor()->toPlainText().toStdString();

    // Asked for access: the keys wait behind the alert for the sheet the
    // grant opens, past the keyboard's hold.
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
    trust->trusted = false;
    trust->switchTurnsTrustOn = true;
    reader->text.reset();
    shortcut.typedAfterPress = {Held{Qt::Key_Q, {}, QStringLiteral("q")}};
    capture->capture();
    ASSERT_TRUE(waitUntil([&] { return capture->alert().box() && capture->alert().box()->isVisible(); }));
    EXPECT_EQ(shortcut.typedAfterPress.size(), 1);
    emit shortcut.holdEnding();
    buttonOf(capture->alert().box(), QStringLiteral("Open Settings"))->click();
    ASSERT_TRUE(waitUntil([&] { return window()->isVisible(); }, 3000));
    EXPECT_TRUE(waitUntil([&] { return sheet()->editor()->toPlainText() == QStringLiteral("q"); }, 3000))
        << sheet()->editor()->toPlainText().toStdString();

    // Refused: they go nowhere, and the keyboard is let go.
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
    trust->trusted = false;
    shortcut.typedAfterPress = {Held{Qt::Key_Z, {}, QStringLiteral("z")}};
    const int takes = shortcut.takes;
    capture->capture();
    ASSERT_TRUE(waitUntil([&] { return capture->alert().box() && capture->alert().box()->isVisible(); }));
    buttonOf(capture->alert().box(), QStringLiteral("Cancel"))->click();
    EXPECT_GT(shortcut.takes, takes);
    EXPECT_TRUE(shortcut.typedAfterPress.isEmpty());
    EXPECT_TRUE(coordinator().takeHeldKeys().isEmpty());
}

// Keys that reach the alert (typed on after the keyboard's hold, or after a
// menu's capture) answer nothing: no button is the default and the keys
// start on the message. Only a key on a button the person moved to does.
TEST_F(CaptureSheetTest, TypedKeysNeverAnswerTheAlert) {
    trust->trusted = false;
    capture->capture();
    ASSERT_TRUE(waitUntil([&] { return capture->alert().box() && capture->alert().box()->isVisible(); }));
    QMessageBox* box = capture->alert().box();
    box->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return box->isActiveWindow(); }));
    EXPECT_EQ(box->defaultButton(), nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr)
        << QApplication::focusWidget()->metaObject()->className();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_O, Qt::Key_B}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        test::spin(20);
    }
    EXPECT_EQ(capture->alert().box(), box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(trust->settingsOpened, 0);

    // Moved to on purpose, the button answers its key.
    QAbstractButton* open = buttonOf(box, QStringLiteral("Open Settings"));
    for (int tab = 0; tab < 4 && QApplication::focusWidget() != open; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), open);
    QTest::keyClick(open, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return trust->settingsOpened == 1; }));
}

TEST_F(CaptureSheetTest, LimitedCaptureHintFollowsTrustAndOpensTheSettings) {
    ASSERT_TRUE(captureAndShow());
    EXPECT_TRUE(sheet()->limitedCaptureRow()->isHidden());
    trust->trusted = false;
    coordinator().refreshTrust();
    ASSERT_TRUE(waitUntil([&] { return !sheet()->limitedCaptureRow()->isHidden(); }));
    QTest::mouseClick(sheet()->enableAccessibilityButton(), Qt::LeftButton);
    EXPECT_EQ(trust->settingsOpened, 1);
    EXPECT_FALSE(coordinator().isPolling()); // the hint's button starts no poll
}

TEST_F(CaptureSheetTest, WithoutTrustTheAlertAsksFirstAndOpensNoWindow) {
    trust->trusted = false;
    reader->front = 321;
    const struct {
        const char* label;
        bool openSettings;
    } cases[] = {{"cancel", false}, {"open settings", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        capture->capture();
        ASSERT_TRUE(waitUntil([&] { return capture->alert().box() && capture->alert().box()->isVisible(); }));
        QMessageBox* box = capture->alert().box();
        EXPECT_EQ(box->text(), QStringLiteral("vantle needs Accessibility access"));
        EXPECT_EQ(
            box->informativeText(),
            QStringLiteral("Grant access so vantle can capture selected text from other apps when you press "
                           "the snippet shortcut."));
        EXPECT_EQ(coordinator().pendingSourcePID(), 321);
        EXPECT_EQ(window(), nullptr);
        QAbstractButton* answer =
            buttonOf(box, c.openSettings ? QStringLiteral("Open Settings") : QStringLiteral("Cancel"));
        ASSERT_NE(answer, nullptr);
        answer->click();
        ASSERT_TRUE(waitUntil([&] { return !capture->alert().box(); }));
        ASSERT_TRUE(waitUntil([&] { return coordinator().isPolling() == c.openSettings; }));
        EXPECT_EQ(trust->settingsOpened, c.openSettings ? 1 : 0);
        EXPECT_EQ(coordinator().pendingSourcePID(),
                  c.openSettings ? std::optional<qint64>(321) : std::nullopt);
    }
    // Granted while polling: the former front application's text arrives.
    reader->text = QStringLiteral("from 321");
    trust->trusted = true;
    ASSERT_TRUE(waitUntil([&] { return window() && window()->isVisible(); }, 3000));
    EXPECT_EQ(sheet()->editor()->toPlainText(), QStringLiteral("from 321"));
    EXPECT_EQ(reader->calls, (QStringList{"primary", "primary", "read:321", "activate:321"}));
}

TEST_F(CaptureSheetTest, AccessThatCannotBeTurnedOnIsSaidInTheAlert) {
    trust->trusted = false;
    trust->switchProblem = QStringLiteral("Accessibility can't be turned on here: there is no session bus.");
    capture->capture();
    ASSERT_TRUE(waitUntil([&] { return capture->alert().box() && capture->alert().box()->isVisible(); }));
    buttonOf(capture->alert().box(), QStringLiteral("Open Settings"))->click();
    ASSERT_TRUE(waitUntil([&] {
        QMessageBox* box = capture->alert().box();
        return box && box->isVisible() && box->informativeText() == trust->switchProblem;
    }));
    QMessageBox* box = capture->alert().box();
    EXPECT_EQ(box->text(), QStringLiteral("vantle needs Accessibility access"));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_FALSE(coordinator().isPolling());
    box->buttons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return !capture->alert().box(); }));
    EXPECT_EQ(window(), nullptr);
}

TEST(CaptureSheetModelTest, OnlyANewTriggerResetsTheSheet) {
    test::CaptureScreenFixture fixture;
    fixture.reader->text = QStringLiteral("first");
    ASSERT_TRUE(fixture.captureAndShow());
    SnippetCaptureSheetModel& model = fixture.sheet()->model();
    EXPECT_EQ(model.seenTriggerCount(), 1);
    model.setTitle(QStringLiteral("mine"));
    model.setText(QStringLiteral("first, edited"));

    // Shown again without a capture (a redraw, a second configure): kept.
    model.appear();
    EXPECT_EQ(model.title(), QStringLiteral("mine"));
    EXPECT_EQ(model.text(), QStringLiteral("first, edited"));
    EXPECT_TRUE(model.prefilledFromSelection());

    // A save leaves the pre-filled mark until the next capture.
    QTemporaryDir vault;
    fixture.store->folderManager().registerFolder(vault.path());
    model.save();
    EXPECT_TRUE(model.text().isEmpty());
    EXPECT_TRUE(model.prefilledFromSelection());
    fixture.reader->text.reset();
    ASSERT_TRUE(fixture.captureAndShow());
    EXPECT_FALSE(model.prefilledFromSelection());
    EXPECT_EQ(model.seenTriggerCount(), 2);
}

TEST(CapturePresenterTest, MissingShortcutIsToldAndTheMenuStillCaptures) {
    // The user's own keys, recorded earlier, are the ones named.
    ShortcutSettings::shared().setKeys(ShortcutName::captureSnippet(),
                                       QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T));
    test::CaptureScreenFixture fixture(false);
    ASSERT_TRUE(fixture.store->toast().has_value());
    EXPECT_EQ(fixture.store->toast()->type, ToastMessage::ToastType::error);
    EXPECT_EQ(
        fixture.store->toast()->message,
        QStringLiteral("Couldn't register the capture shortcut: Another program already uses Ctrl+Alt+T. "
                       "Capture Snippet in the menu still works."));
    fixture.reader->text = QStringLiteral("menu capture");
    ASSERT_TRUE(fixture.captureAndShow());
    EXPECT_EQ(fixture.sheet()->editor()->toPlainText(), QStringLiteral("menu capture"));

    // Bound to another store: the window and its sheet stay.
    SnippetCaptureWindow* window = fixture.window();
    BoardStore other(true, test::quietServices());
    fixture.presenter().configure(&other, &fixture.coordinator());
    fixture.coordinator().setIsPresented(false);
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    ASSERT_TRUE(fixture.captureAndShow());
    EXPECT_EQ(fixture.window(), window);
}

} // namespace
} // namespace vantle
