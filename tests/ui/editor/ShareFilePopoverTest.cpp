// The share popover: publishing, updating with the editor's text, copying
// with its two-second feedback, withdrawing after a question, the inline
// error texts, and the popover's look.

#include "EditorSheetTestSupport.h"
#include "support/HttpTestServer.h"

#include "../components/ComponentTestSupport.h"
#include "account/APIClient.h"
#include "platform/Clock.h"
#include "ui/components/Appearance.h"
#include "ui/components/ConfirmContent.h"
#include "ui/components/ConfirmSheet.h"
#include "ui/components/Popover.h"
#include "ui/components/ScreenFit.h"
#include "ui/components/Sheet.h"
#include "ui/editor/ShareFilePopover.h"
#include "ui/editor/ShareFileState.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace vantle {
namespace {

using test::Gate;
using test::HttpTestServer;

// Kept in a subfolder, so a text that shows only launch.md proves the folder was dropped, while
// store keys and uploads still need the whole relative path.
const QString kFile = QStringLiteral("plans/launch.md");

// Drives the state with no widget. Two clocks matter here: feedback delays move only through
// scheduler.advance, while requests finish on the event loop and have to be waited for.
class ShareFileStateTest : public test::ShareFixture {
public:
    // Handing out a unique_ptr lets a test destroy the state in the middle of a request, as a
    // closing popover does.
    std::unique_ptr<ShareFileState> makeState(const QString& relativePath = kFile) {
        return std::make_unique<ShareFileState>(*store, vault, relativePath, services());
    }

    // publish() may return before its request ends, so the result can be read only once working()
    // is false. The ASSERT leaves just this helper when it fails: the calling test records the
    // failure but runs on.
    void publishAndWait(ShareFileState& state) {
        state.publish();
        ASSERT_TRUE(test::waitUntil([&] { return !state.working(); }));
    }
};

// One publish has three effects to check: the text sent, the share stored under vault and path,
// and the link put on the pasteboard with its feedback.
TEST_F(ShareFileStateTest, PublishUploadsTheFileCopiesTheLinkAndResetsTheFeedbackAfterTwoSeconds) {
    writeFile(kFile, "# Launch\nShip it.\n");
    auto state = makeState();
    EXPECT_FALSE(state->isShared());
    publishAndWait(*state);

    EXPECT_EQ(api->created, QStringList{QStringLiteral("# Launch\nShip it.\n")});
    EXPECT_FALSE(state->errorMessage());
    ASSERT_TRUE(state->isShared());
    EXPECT_TRUE(store->fileShares().contains(FileSharePath{vault, kFile}));
    EXPECT_EQ(state->link(), QStringLiteral("https://notes.example.com/n/Vq3kT9xw1"));
    EXPECT_EQ(pasteboard, QStringList{state->link()});
    EXPECT_TRUE(state->copied());
    EXPECT_EQ(state->copyToolTip(), QStringLiteral("Copied!"));

    // Checks both sides of the limit: one millisecond short of copiedResetMs the feedback is still
    // on, and the next millisecond ends it.
    scheduler.advance(ShareFileState::copiedResetMs - 1);
    EXPECT_TRUE(state->copied());
    scheduler.advance(1);
    EXPECT_FALSE(state->copied());
    EXPECT_EQ(state->copyToolTip(), QStringLiteral("Copy link"));
}

// Copies at 0, 1500 and 2000 ms set resets for 2000, 3500 and 4000 ms. A later copy doesn't cancel
// an earlier reset, so the third copy's feedback ends at 3500, after 1500 ms instead of 2000.
TEST_F(ShareFileStateTest, EachCopyEndsTwoSecondsAfterItselfWithoutCancellingEarlierResets) {
    auto state = makeState();
    state->copyLink(QStringLiteral("https://notes.example.com/n/a"));
    scheduler.advance(1500);
    state->copyLink(QStringLiteral("https://notes.example.com/n/a"));
    // Copying the same link again still writes to the pasteboard; equal text isn't skipped.
    EXPECT_EQ(pasteboard.size(), 2);
    scheduler.advance(500);
    EXPECT_FALSE(state->copied()) << "the first copy's reset ends the feedback";
    state->copyLink(QStringLiteral("https://notes.example.com/n/a"));
    scheduler.advance(1500); // the second copy's reset fires here
    EXPECT_FALSE(state->copied());
}

// Publishing a file that is already shared goes through the same publish() call but ends in an
// update, so readers keep the link they were given.
TEST_F(ShareFileStateTest, UpdateSendsTheEditorsUnsavedTextToTheSameLink) {
    writeFile(kFile, "saved text");
    auto state = makeState();
    publishAndWait(*state);
    const QString link = state->link();
    // Lets the first publish's feedback run out. Otherwise copied() at the end could still be true
    // from that one and would prove nothing about the update.
    scheduler.advance(ShareFileState::copiedResetMs);

    // The disk still holds "saved text", so the upload can only match if the editor's text takes
    // precedence over the file.
    editorText = QStringLiteral("unsaved edit");
    publishAndWait(*state);
    ASSERT_EQ(api->updated.size(), 1);
    // Each recorded update pairs the text with the manage token, the same token a withdrawal
    // sends.
    EXPECT_EQ(api->updated[0].first, QStringLiteral("unsaved edit"));
    EXPECT_EQ(api->updated[0].second, QStringLiteral("manage1"));
    // Still the one creation from the first publish: a second would mean a new link.
    EXPECT_EQ(api->created.size(), 1);
    EXPECT_EQ(state->link(), link);
    // The update copies the link again, which gives two equal entries.
    EXPECT_EQ(pasteboard, (QStringList{link, link}));
    EXPECT_TRUE(state->copied());
}

TEST_F(ShareFileStateTest, FileChecksStopBeforeTheServiceAndBlanksCountAsContent) {
    const struct {
        const char* name;
        QByteArray bytes;
        // Tells empty.md from missing.md, whose bytes are the same: when false the file is never
        // written, so the path leads nowhere.
        bool exists;
        const char* message; // null: uploaded
    } cases[] = {
        {"not-utf8.md", QByteArray("caf\xe9 \xff\xfe", 7), true, "Can't read this file as text."},
        {"empty.md", QByteArray(), true, "File is empty \u2014 can't share an empty file."},
        {"missing.md", QByteArray(), false, "Can't read this file as text."},
        {"blanks.md", QByteArray(" \n\t\n"), true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        if (c.exists)
            writeFile(name, c.bytes);
        auto state = makeState(name);
        // The fake service is shared by the rows, so its list is compared with its length before
        // the publish. That length is also the index the next upload would take.
        const qsizetype before = api->created.size();
        publishAndWait(*state);
        if (c.message) {
            EXPECT_EQ(state->errorMessage(), std::optional<QString>(QString::fromUtf8(c.message)));
            EXPECT_EQ(api->created.size(), before);
            EXPECT_FALSE(state->isShared());
        } else {
            EXPECT_FALSE(state->errorMessage());
            // value() gives an empty string when nothing was uploaded, so a failure is reported
            // here instead of stopping the program on a bad index. The blanks must arrive
            // untrimmed.
            EXPECT_EQ(api->created.value(before), QString::fromUtf8(c.bytes));
            EXPECT_TRUE(state->isShared());
        }
    }
}

// The last two rows share one text on purpose: a 500 and an exception that isn't a ShareError both
// fall back to the general message, and neither the server's detail nor what() reaches the user.
TEST_F(ShareFileStateTest, EachServiceFailureShowsItsOwnTextInline) {
    const struct {
        // An exception_ptr lets one table hold both ShareError values and a plain
        // std::runtime_error.
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(ShareError::offline()), "No internet \u2014 try again when connected."},
        {std::make_exception_ptr(ShareError::tooLarge()), "File too large to share (max 100k chars)."},
        {std::make_exception_ptr(ShareError::rateLimited()),
         "Too many shares this hour. Wait a few minutes."},
        {std::make_exception_ptr(ShareError::staleManageToken()),
         "This share no longer exists. Re-share to make a new one."},
        {std::make_exception_ptr(ShareError::notShared()), "Not currently shared."},
        {std::make_exception_ptr(ShareError::serverError(500, QStringLiteral("secret detail"))),
         "Couldn't reach notes.example.com. Try again."},
        {std::make_exception_ptr(std::runtime_error("socket closed")),
         "Couldn't reach notes.example.com. Try again."},
    };
    writeFile(kFile, "text");
    // One state goes through the whole table, so a new failure also has to replace the text left
    // by the one before, and a failed request must leave the state able to publish again.
    auto state = makeState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        api->failure = c.error;
        publishAndWait(*state);
        EXPECT_EQ(state->errorMessage(), std::optional<QString>(QString::fromUtf8(c.text)));
        EXPECT_FALSE(state->isShared());
        EXPECT_FALSE(state->copied());
    }
    // A failed publish has no link to give, so whatever the user had copied before must stay
    // untouched.
    EXPECT_TRUE(pasteboard.isEmpty());
    EXPECT_FALSE(store->toast()) << "share failures are never toasts";

    // A new request clears the old message.
    api->failure = nullptr;
    publishAndWait(*state);
    EXPECT_FALSE(state->errorMessage());
    EXPECT_TRUE(state->isShared());
}

TEST_F(ShareFileStateTest, StopSharingAsksFirstAndOnlyConfirmingWithdrawsTheLink) {
    writeFile(kFile, "text");
    auto state = makeState();
    publishAndWait(*state);
    ASSERT_TRUE(state->isShared());

    // Only hands over a question; the fixture keeps it in confirmation, so the test decides
    // whether its action runs.
    state->confirmStopSharing();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->title, QStringLiteral("Stop sharing this file?"));
    EXPECT_EQ(confirmation->message, std::optional<QString>(QStringLiteral(
                                         "The link will return 404 within ~30s. Anyone you sent it to "
                                         "won't be able to read it anymore.")));
    EXPECT_EQ(confirmation->confirmLabel, QStringLiteral("Stop sharing"));
    EXPECT_TRUE(confirmation->isDestructive);
    // Cancelling is not running the action: nothing is sent.
    test::spin(20);
    EXPECT_TRUE(api->deleted.isEmpty());
    EXPECT_TRUE(state->isShared());

    confirmation->action();
    // Both conditions are needed: working() alone could be false because the request hasn't begun,
    // and the recorded deletion alone could be seen before the state has taken in the result.
    ASSERT_TRUE(test::waitUntil([&] { return !api->deleted.isEmpty() && !state->working(); }));
    EXPECT_EQ(api->deleted, QStringList{QStringLiteral("manage1")});
    EXPECT_FALSE(state->isShared());
    EXPECT_FALSE(state->errorMessage());
}

// The share is dropped only after the service has agreed. Forgetting it earlier would lose the
// manage token while the link still works, with no way left to withdraw it.
TEST_F(ShareFileStateTest, AFailedWithdrawalKeepsTheSharedStateAndShowsWhy) {
    writeFile(kFile, "text");
    auto state = makeState();
    publishAndWait(*state);
    api->failure = std::make_exception_ptr(ShareError::offline());
    // Goes straight to the request; the question belongs to confirmStopSharing().
    state->stopSharing();
    ASSERT_TRUE(test::waitUntil([&] { return !state->working(); }));
    EXPECT_TRUE(state->isShared());
    EXPECT_EQ(state->errorMessage(),
              std::optional<QString>(QStringLiteral("No internet \u2014 try again when connected.")));
}

// The gate holds the service's answer back, which keeps the request running for as long as the
// test needs.
TEST_F(ShareFileStateTest, ARunningRequestBlocksAnotherAndOutlivesThePopover) {
    writeFile(kFile, "text");
    Gate gate;
    api->gate = &gate;
    auto state = makeState();
    state->publish();
    // The fake records the text before it waits at the gate, so one entry means the upload has
    // begun and is now held.
    ASSERT_TRUE(test::waitUntil([&] { return api->created.size() == 1; }));
    EXPECT_TRUE(state->working());
    state->publish();
    state->stopSharing();
    // Gives a wrongly started second request time to show up; checking at once would pass even if
    // one were on its way.
    test::spin(20);
    EXPECT_EQ(api->created.size(), 1);
    EXPECT_TRUE(api->deleted.isEmpty());

    state.reset(); // the popover closes while the upload runs
    gate.open();
    // The state is gone by now, so the link can reach the pasteboard and the store only if
    // finishing the request doesn't depend on it.
    ASSERT_TRUE(test::waitUntil([&] { return !pasteboard.isEmpty(); }));
    EXPECT_EQ(pasteboard, QStringList{QStringLiteral("https://notes.example.com/n/Vq3kT9xw1")});
    EXPECT_TRUE(store->fileShares().contains(FileSharePath{vault, kFile}));
}

// The explanation uses only the last part of the path: deep/er/notes.md becomes notes.md.
TEST_F(ShareFileStateTest, TextsNameTheFileAndTheTimeSinceTheLastUpload) {
    auto state = makeState(QStringLiteral("deep/er/notes.md"));
    EXPECT_EQ(
        state->notSharedText(),
        QStringLiteral("This will upload notes.md to a public URL. Anyone with the link can read it. Updates "
                       "aren't automatic \u2014 re-share to push edits."));
    // Ages are in seconds and units round down: 3599 s is 59 min 59 s and reads "59 min. ago".
    // Anything under a second is "now", and a negative age lies in the future, as when the clock
    // was set back after an upload.
    const struct {
        double ago;
        const char* text;
    } cases[] = {
        {0, "now"},                {0.5, "now"},              {1, "1 sec. ago"},
        {59, "59 sec. ago"},       {60, "1 min. ago"},
        {3599, "59 min. ago"},     {7200, "2 hr. ago"},       {86400, "1 day ago"},
        {3 * 86400, "3 days ago"}, {14 * 86400, "2 wk. ago"}, {400 * 86400, "1 yr. ago"},
        {-120, "in 2 min."},
    };
    // A fixed time passed in with each call, so the results don't depend on the machine's clock.
    const double now = 1'800'000'000;
    for (const auto& c : cases)
        EXPECT_EQ(ShareFileState::relativeTime(now - c.ago, now), QString::fromUtf8(c.text)) << c.ago;
    // The user's locale words it.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ShareFileState::relativeTime(now, now, german), "jetzt");
    EXPECT_EQ(ShareFileState::relativeTime(now - 7200, now, german), "vor 2 Std.");
}

// The hook is a callable that looks at the session each time it is called, not when it is made.
// The same openText therefore answers nothing at first and the typed text later.
TEST_F(ShareFileStateTest, TheEditorHookGivesTheOpenFilesUnsavedTextAndSavesIt) {
    const FileEntry open =
        addFile(QStringLiteral("open"), kFile, QStringLiteral("Launch"), QStringLiteral("on disk"));
    const FileEntry other = addFile(QStringLiteral("other"), QStringLiteral("b.md"), QStringLiteral("B"));
    test::FakeEnvironment environment;
    environment.folder = vault;
    // The session works on the store's own database, so both see the entries added above.
    environment.db = store->sharedDb();
    MarkdownEditorSession session(environment, scheduler);
    session.setFileIndex({{open.id, open}, {other.id, other}}, {});
    const auto openText = ShareFileState::editorText(session, vault, kFile);
    const auto otherText = ShareFileState::editorText(session, vault, QStringLiteral("b.md"));

    EXPECT_FALSE(openText()) << "no file open yet";
    // Set up before selectFile, so the signal can't be emitted unseen.
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.selectFile(open);
    ASSERT_TRUE(loaded.wait(5000));
    test::spin(10); // the loaded text is handed to the editor first
    session.handleEditorTextChange(QStringLiteral("typed, not saved"));
    ASSERT_TRUE(session.isEditorDirty());

    // No text from the hook means "use the file on disk", so it must not answer with the text of
    // whichever file happens to be open.
    EXPECT_FALSE(otherText()) << "another file reads from disk";
    EXPECT_EQ(openText(), std::optional<QString>(QStringLiteral("typed, not saved")));
    // Asking for the text also starts a save. The scheduler isn't advanced in this test, so a save
    // waiting on it can't be what clears the dirty flag.
    ASSERT_TRUE(test::waitUntil([&] { return !session.isEditorDirty(); }));
    // Reads the file itself, since a cleared dirty flag alone wouldn't show that the typed text
    // reached the disk.
    QFile file(vault + QLatin1Char('/') + kFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("typed, not saved"));
}

// Covers the case where the hook is asked about a file that is open but couldn't be loaded as
// text: publishing must end in the same message as for an unreadable file on disk, not upload an
// empty or damaged text.
TEST_F(ShareFileStateTest, AnOpenFileThatIsNotTextIsRefusedAsUnreadable) {
    const FileEntry open = addFile(QStringLiteral("open"), kFile, QStringLiteral("Launch"));
    // Written after addFile, so these are the bytes the session loads. 0xff can't occur in valid
    // UTF-8, which makes the session open the file read-only.
    writeFile(kFile, QByteArray("\xff\xfe\x00binary", 9));
    test::FakeEnvironment environment;
    environment.folder = vault;
    environment.db = store->sharedDb();
    MarkdownEditorSession session(environment, scheduler);
    session.setFileIndex({{open.id, open}}, {});
    QSignalSpy loaded(&session, &MarkdownEditorSession::loadFinished);
    session.selectFile(open);
    ASSERT_TRUE(loaded.wait(5000));
    ASSERT_EQ(session.notice(), MarkdownEditorSession::Notice::readOnly);

    ShareFileServices own = services();
    // Replaces the fixture's editor text with the real hook, so the refusal is tested through the
    // session itself.
    own.currentText = ShareFileState::editorText(session, vault, kFile);
    ShareFileState state(*store, vault, kFile, own);
    state.publish();
    ASSERT_TRUE(test::waitUntil([&] { return !state.working(); }));
    EXPECT_EQ(state.errorMessage(), std::optional<QString>(QStringLiteral("Can't read this file as text.")));
    // The refusal comes before the service is called, as for the files read from disk.
    EXPECT_TRUE(api->created.isEmpty());
}

// ---- The popover on screen ----

class ShareFilePopoverTest : public test::ShareFixture, public ::testing::WithParamInterface<ColorScheme> {
public:
    // Runs the base set-up first, then puts on the colour scheme this run was given.
    void SetUp() override {
        test::ShareFixture::SetUp();
        test::setUpLook(GetParam());
        // The times shown ("Last updated now") are the test's, not the
        // machine's: a busy run may cross a second between publish and read.
        Clock::setSourceForTesting([] { return 1'800'000'000.0; });
    }
    // The clock source is shared by the whole process, so it is taken out again or later tests
    // would stay at the fixed time.
    void TearDown() override {
        Clock::setSourceForTesting({});
        test::ShareFixture::TearDown();
    }

    // The popover as the files screen presents it: below a share button.
    ShareFilePopover& open(const QString& relativePath = kFile,
                           std::optional<ShareFileServices> own = std::nullopt) {
        // Replacing host deletes an earlier one together with its anchor, which is its child.
        host = std::make_unique<QWidget>();
        host->resize(420, 80);
        anchor = new QWidget(host.get());
        anchor->setGeometry(190, 10, 40, 24);
        host->show();
        // EXPECT and not ASSERT, because a fatal assertion can only return from a function without
        // a result, and this one returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // A test that passes its own services changes just the part it needs, such as the
        // confirmation; the others get the fixture's.
        content = new ShareFilePopover(*store, vault, relativePath, own ? *own : services());
        popover = new Popover(anchor, content);
        popover->showBelowAnchor();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover));
        // Keyboard focus needs an active window, and the key tests rely on it.
        popover->activateWindow();
        return *content;
    }

    // Lets pending layout and painting finish before the picture is taken. The scheme is passed
    // on, as both runs use the same state names.
    void save(const QString& state) {
        test::spin(40);
        test::saveScreenshot(*popover, QStringLiteral("share-popover-") + state,
                             GetParam() == ColorScheme::dark);
    }

    std::unique_ptr<QWidget> host;
    QWidget* anchor = nullptr;
    Popover* popover = nullptr;
    ShareFilePopover* content = nullptr;
};

TEST_P(ShareFilePopoverTest, CtrlReturnPublishesAndTheSharedSectionShowsTheCopiedLink) {
    writeFile(kFile, "# Launch\n");
    // Holds the upload, so the popover can be looked at and pictured in its publishing state.
    Gate gate;
    api->gate = &gate;
    ShareFilePopover& view = open();
    EXPECT_EQ(view.width(), ShareFilePopover::kWidth);
    EXPECT_TRUE(view.notSharedSection()->isVisible());
    EXPECT_FALSE(view.sharedSection()->isVisible());
    EXPECT_TRUE(view.explanationLabel()->text().startsWith(QStringLiteral("This will upload launch.md to")));
    save(QStringLiteral("not-shared"));

    // Sent to the popover and not to a button: the shortcut has to work wherever the focus is
    // inside it.
    QTest::keyClick(popover, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return api->created.size() == 1; }));
    EXPECT_FALSE(view.publishButton()->isEnabled());
    save(QStringLiteral("publishing"));
    QTest::keyClick(popover, Qt::Key_Return, Qt::ControlModifier);
    test::spin(20);
    EXPECT_EQ(api->created.size(), 1) << "Ctrl+Return does nothing while a request runs";

    gate.open();
    // Being shared isn't enough to wait for; the update button is enabled again only when the
    // request has ended.
    ASSERT_TRUE(test::waitUntil([&] { return view.state().isShared() && !view.state().working(); }));
    EXPECT_FALSE(view.notSharedSection()->isVisible());
    EXPECT_TRUE(view.sharedSection()->isVisible());
    EXPECT_EQ(view.linkSymbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(view.linkButton()->toolTip(), QStringLiteral("Copied!"));
    // Just sent: not "0 sec. ago".
    EXPECT_EQ(view.lastUpdatedLabel()->text(), QStringLiteral("Last updated now"));
    EXPECT_TRUE(view.updateButton()->isEnabled());
    save(QStringLiteral("shared-copied"));

    // The symbol and tooltip have to change by themselves when the feedback ends, with no click or
    // reopening.
    scheduler.advance(ShareFileState::copiedResetMs);
    EXPECT_EQ(view.linkSymbol(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(view.linkButton()->toolTip(), QStringLiteral("Copy link"));
    save(QStringLiteral("shared"));

    view.linkButton()->click();
    // The first entry came from publishing, the second from this click.
    EXPECT_EQ(pasteboard.size(), 2);
    EXPECT_EQ(view.linkSymbol(), QStringLiteral("checkmark"));
}

TEST_P(ShareFilePopoverTest, TheKeysGoIntoThePopoverAsItOpens) {
    writeFile(kFile, "# Launch\n");
    ShareFilePopover& view = open();
    // Focus arrives through window events after open() has returned, so it is waited for. On
    // failure the message names the widget that has it.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view.publishButton(); }))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                              : "nothing");
    // Space presses the focused button, as on any button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return api->created.size() == 1; }));
}

// Here the fixture's askToConfirm catches the question, so the test sees that it was asked without
// a sheet opening.
TEST_P(ShareFilePopoverTest, AFailureIsShownBelowTheSectionAndStopAsksFirst) {
    writeFile(kFile, "text");
    ShareFilePopover& view = open();
    api->failure = std::make_exception_ptr(ShareError::rateLimited());
    view.publishButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.state().working(); }));
    EXPECT_TRUE(view.errorLabel()->isVisible());
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Too many shares this hour. Wait a few minutes."));
    // Plain text keeps characters such as < in a message from being read as markup.
    EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);
    save(QStringLiteral("error"));

    api->failure = nullptr;
    view.publishButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.state().isShared() && !view.state().working(); }));
    EXPECT_FALSE(view.errorLabel()->isVisible());
    view.stopButton()->click();
    ASSERT_TRUE(confirmation);
    EXPECT_FALSE(popover->isVisible()) << "the popover steps aside for the question";
    EXPECT_TRUE(api->deleted.isEmpty());
    EXPECT_TRUE(view.state().isShared());
}

// "Stop sharing" asks in a sheet of the window the popover came from: window
// modal, centred on it, without a maximise button; only its confirm button
// withdraws the link, and the window manager's close is a cancel.
TEST_P(ShareFilePopoverTest, StopSharingAsksInASheetOfTheWindow) {
    writeFile(kFile, "text");
    ShareFileServices own = services();
    // Without a callback of its own the popover asks through the real sheet.
    own.askToConfirm = nullptr;
    ShareFilePopover& view = open(kFile, own);
    view.publishButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.state().isShared() && !view.state().working(); }));
    // The test isn't handed the sheet, so it searches the top-level windows. Hidden ones are
    // passed over, because a closed sheet may exist for a while before it is deleted.
    const auto askedSheet = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<Sheet*>(window); sheet && sheet->isVisible())
                return sheet;
        return static_cast<Sheet*>(nullptr);
    };
    // Cancelling comes first because it must leave the share in place, which is what the
    // confirming round then withdraws.
    for (const bool confirming : {false, true}) {
        SCOPED_TRACE(confirming);
        if (!popover->isVisible()) {
            popover->showBelowAnchor();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        }
        view.stopButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return askedSheet() != nullptr; }));
        Sheet* sheet = askedSheet();
        // A question placed in the store would be shown by the window as its own overlay, a second
        // way of asking that must stay unused here.
        EXPECT_FALSE(store->confirmRequest()) << "not the window's overlay";
        EXPECT_EQ(sheet->parentWidget(), host.get());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // Centred on the window, moved only as far as keeps it on the screen.
        QRect centred(QPoint(), sheet->size());
        centred.moveCenter(host->geometry().center());
        EXPECT_EQ(sheet->geometry().center().x(), host->geometry().center().x());
        // The expected frame comes from the same fitting functions, so the test holds on a small
        // screen too, where the sheet can't sit exactly in the centre.
        EXPECT_EQ(sheet->geometry(), ScreenFit::fittedFrame(centred, ScreenFit::availableArea(*sheet),
                                                            ScreenFit::decoration(*sheet)));
        ConfirmContent* question = ConfirmSheet::contentOf(sheet);
        ASSERT_TRUE(question);
        EXPECT_EQ(question->title()->text(), QStringLiteral("Stop sharing this file?"));
        EXPECT_EQ(question->message()->text(),
                  QStringLiteral("The link will return 404 within ~30s. Anyone you sent "
                                 "it to won't be able to read it anymore."));
        EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("Stop sharing"));
        if (!confirming) {
            test::saveScreenshot(*sheet, QStringLiteral("share-stop-sheet"), GetParam() == ColorScheme::dark);
            sheet->close(); // as the window manager does
            ASSERT_TRUE(test::waitUntil([&] { return askedSheet() == nullptr; }));
            // Leaves time for a withdrawal wrongly started by the close to reach the service.
            test::spin(50);
            EXPECT_TRUE(api->deleted.isEmpty());
            EXPECT_TRUE(view.state().isShared());
            continue;
        }
        question->confirmButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !api->deleted.isEmpty() && !view.state().working(); }));
        EXPECT_EQ(api->deleted, QStringList{QStringLiteral("manage1")});
        EXPECT_FALSE(view.state().isShared()) << view.state().errorMessage().value_or(QString()).toStdString();
        EXPECT_EQ(askedSheet(), nullptr);
    }
}

// "Stop sharing" against the sharing API, as the files screen presents the
// popover: the popover steps aside for the question and comes back when it is
// answered. A withdrawal the API refuses with a 500 is told in the popover,
// which still shows the file as shared; a cancel brings the popover back as
// it was.
TEST_P(ShareFilePopoverTest, AWithdrawalTheServiceRefusesIsToldInThePopoverStillShared) {
    // The server's handler captures this by reference, so changing it later changes the answer to
    // the next DELETE.
    int deleteStatus = 500;
    HttpTestServer api([&](const HttpTestServer::Request& request) {
        // A request to a wrong path gets a 404, so it can't pass for a successful call.
        if (request.path() != "/api/anon-share")
            return HttpTestServer::reply(404);
        if (request.method == "DELETE")
            return HttpTestServer::reply(deleteStatus, "<html><title>500 Internal Server Error</title></html>");
        // One fixed share for requests other than DELETE, in the JSON form the real service reads
        // its tokens and link from.
        return HttpTestServer::reply(
            200, R"({"shareToken":"Vq3kT9xw9","manageToken":"manage-9","url":"https://notes.example.com/n/Vq3kT9xw9"})",
            {{"Content-Type", "application/json"}});
    });
    // The real service over HTTP takes the fake's place, so status codes are turned into errors by
    // the program's own code. It uses the store's database, so what it records shows up in
    // fileShares().
    AnonymousShareService realService(std::make_shared<APIClient>(api.baseUrl()), store->sharedDb(),
                                      QString::fromLatin1(kBase));
    writeFile(kFile, "text");
    ShareFileServices own = services();
    own.shareService = &realService;
    own.askToConfirm = nullptr; // the program's own sheet
    ShareFilePopover& view = open(kFile, own);
    // The header bar lets a closed popover go.
    QObject::connect(popover, &Popover::closed, popover, &QObject::deleteLater);
    // Becomes null if the popover is deleted. Were stepping aside treated as closing, the
    // connection above would delete it, and a raw pointer would dangle instead of failing the
    // test.
    const QPointer<Popover> shown(popover);
    view.publishButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.state().isShared() && !view.state().working(); }, 10000));
    const auto askedSheet = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<Sheet*>(window); sheet && sheet->isVisible())
                return sheet;
        return static_cast<Sheet*>(nullptr);
    };

    // Cancelled: back as it was, nothing sent.
    view.stopButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return askedSheet() != nullptr; }));
    EXPECT_FALSE(popover->isVisible()) << "the popover steps aside for the question";
    ConfirmSheet::contentOf(askedSheet())->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown && shown->isVisible(); })) << "the popover did not come back";
    EXPECT_TRUE(view.sharedSection()->isVisible());
    EXPECT_FALSE(view.errorLabel()->isVisible());
    // The one request is the publish, so cancelling sent no DELETE.
    EXPECT_TRUE(api.requestsTo("/api/anon-share").size() == 1);

    // Confirmed, and refused by the service.
    view.stopButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return askedSheet() != nullptr; }));
    ConfirmSheet::contentOf(askedSheet())->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shown && shown->isVisible(); })) << "the popover did not come back";
    // The popover comes back once the question is answered, which may be before the server
    // replies. The error can be checked only when the DELETE has arrived and the request has
    // ended.
    ASSERT_TRUE(test::waitUntil([&] { return !api.requestsTo("/api/anon-share").isEmpty() &&
                                             api.requests().last().method == "DELETE" && !view.state().working(); },
                                10000));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(view.sharedSection()->isVisible()) << "the file is still shared";
    EXPECT_FALSE(view.notSharedSection()->isVisible());
    // The refused share stays in the store as well as on screen, so its manage token is there for
    // the next try.
    EXPECT_TRUE(store->fileShares().contains(FileSharePath{vault, kFile}));
    EXPECT_TRUE(view.errorLabel()->isVisible());
    // The 500 gets the general text, and nothing of the HTML page in its body is shown.
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Couldn't reach notes.example.com. Try again."));
    EXPECT_TRUE(view.stopButton()->isEnabled()) << "ready to try again";
    EXPECT_FALSE(store->toast()) << "share failures are never toasts";
    // Pictured as it stays: the copy's feedback of the share above gone.
    scheduler.advance(ShareFileState::copiedResetMs);
    ASSERT_FALSE(view.state().copied());
    save(QStringLiteral("stop-failed"));

    // Tried again, and the service takes it.
    deleteStatus = 200;
    view.stopButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return askedSheet() != nullptr; }));
    ConfirmSheet::contentOf(askedSheet())->confirmButton()->click();
    // Waits for the popover and the end of the share together, since the reply may come after the
    // popover is back.
    ASSERT_TRUE(test::waitUntil([&] { return shown && shown->isVisible() && !view.state().isShared(); }, 10000));
    EXPECT_TRUE(view.notSharedSection()->isVisible());
    EXPECT_FALSE(view.errorLabel()->isVisible());
}

// Runs each popover test once per scheme. The returned name becomes the end of the test's name,
// where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, ShareFilePopoverTest,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

} // namespace
} // namespace vantle
