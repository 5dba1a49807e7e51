#include "CaptureScreenFixture.h"

#include "capture/ShortcutSettings.h"

#include "ui/capture/AccessibilityAlert.h"
#include "ui/capture/SnippetCaptureSheetModel.h"
#include "ui/components/StyledButton.h"

#include "model/DatabaseManager.h"
#include "platform/NotificationCenter.h"
#include "vault/FolderManager.h"

#include <QFile>
#include <QLabel>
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
    EXPECT_EQ(first->size(), QSize(560, 400)); // the sheet fits without the hint rows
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

    // What was typed is dropped by the next capture; the window is the same.
    QTest::keyClicks(sheet()->titleField(), QStringLiteral("draft"));
    QTest::keyClicks(sheet()->editor(), QStringLiteral(" more"));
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

    // The next capture clears the error.
    ASSERT_TRUE(captureAndShow());
    EXPECT_TRUE(sheet()->errorLabel()->isHidden());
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
        QAbstractButton* answer = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() ==
                (c.openSettings ? QStringLiteral("Open Settings") : QStringLiteral("Cancel")))
                answer = button;
        }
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
    capture->alert().box()->defaultButton()->click();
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
