// The shell's rules without widgets: sections, requests of the store, the
// first-run nudge, the inspector's form, the avatar.
#include "ShellFixture.h"

#include "support/TestUtil.h"

#include <QSignalSpy>

using namespace vantle;
using namespace vantle::test;

using ShellState = ShellFixture;

// Matching the stored text is case-sensitive: "Files" restores the files section, while "files"
// and "Inbox" match no section and give the board.
TEST_F(ShellState, RestoredSectionReachesTheStoreOnAppearAndUnknownTextFallsBackToBoard) {
    const struct {
        const char* stored;
        AppSection expected;
    } cases[] = {{"Files", AppSection::files}, {"Decisions", AppSection::decisions},
                 {"files", AppSection::board}, {"Inbox", AppSection::board}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        defaults.setString(AppShellState::kSelectionKey, QString::fromUtf8(c.stored));
        AppShellState restored(*store, *session, defaults);
        EXPECT_EQ(restored.selection(), c.expected);
        // Set after the constructor has run, so a restored files or decisions section can only
        // reach the store through appear().
        store->setActiveSection(AppSection::board);
        restored.appear();
        EXPECT_EQ(store->activeSection(), c.expected);
    }
}

TEST_F(ShellState, PickingASectionClosesProfileAndInspectorAndIsRemembered) {
    store->setSelectedCardId(someCardId());
    state->openProfile(AppShellState::ProfileRoute::granola);
    EXPECT_TRUE(state->showProfile());
    EXPECT_EQ(state->pendingProfileRoute(), AppShellState::ProfileRoute::granola);
    EXPECT_FALSE(store->selectedCardId()); // opening the profile closes the inspector

    // Opening the profile cleared the selection, so a card is selected again to give pick()
    // something to clear.
    store->setSelectedCardId(someCardId());
    state->pick(AppSection::files);
    EXPECT_FALSE(state->showProfile());
    EXPECT_FALSE(store->selectedCardId());
    EXPECT_EQ(store->activeSection(), AppSection::files);
    EXPECT_EQ(defaults.string(AppShellState::kSelectionKey), QStringLiteral("Files"));
    // The button needs both the board section and a closed profile: files hides it, the board
    // shows it, and the profile opened over the board hides it again.
    EXPECT_FALSE(state->scanButtonVisible());
    state->pick(AppSection::board);
    EXPECT_TRUE(state->scanButtonVisible());
    state->openProfile(AppShellState::ProfileRoute::overview);
    EXPECT_FALSE(state->scanButtonVisible());
}

TEST_F(ShellState, PendingRequestsOfTheStore) {
    state->openProfile(AppShellState::ProfileRoute::overview);
    // The state answers within the setter call; no event loop runs before the expectations.
    store->setPendingSection(AppSection::files);
    EXPECT_FALSE(state->showProfile());
    EXPECT_EQ(state->selection(), AppSection::files);
    EXPECT_FALSE(store->pendingSection()); // taken

    const QString card = someCardId();
    store->setSelectedCardId(card);
    // Leaves the files section that the first request chose, so the file request below has a
    // section change to make. pick() and openProfile() each clear the selection, hence the
    // repeated selecting.
    state->pick(AppSection::board);
    store->setSelectedCardId(card);
    state->openProfile(AppShellState::ProfileRoute::overview);
    store->setSelectedCardId(card);
    store->setPendingFileToOpen(QStringLiteral("file-1"));
    EXPECT_FALSE(state->showProfile());
    EXPECT_EQ(state->selection(), AppSection::files);
    EXPECT_EQ(store->pendingFileToOpen(), QStringLiteral("file-1")); // left for the files screen
    EXPECT_EQ(store->selectedCardId(), card);                        // requests keep the selection
}

TEST_F(ShellState, FilesNudgeEndsWhenFilesIsPickedOrAfterThreeSeconds) {
    state->appear();
    EXPECT_EQ(state->filesPulseTarget(), AppSection::files);
    state->pick(AppSection::files);
    EXPECT_FALSE(state->filesPulseTarget());
    EXPECT_FALSE(state->isNudgeRunning());
    EXPECT_EQ(defaults.boolValue(AppShellState::kFilesNudgeShownKey), true);

    // Shown once: a later appear starts nothing.
    AppShellState later(*store, *session, defaults);
    later.appear();
    EXPECT_FALSE(later.filesPulseTarget());

    // With the flag gone, a new state on the same settings counts as a first run again.
    defaults.remove(AppShellState::kFilesNudgeShownKey);
    AppShellState timed(*store, *session, defaults);
    timed.appear();
    EXPECT_TRUE(timed.isNudgeRunning());
    QSignalSpy ended(&timed, &AppShellState::filesPulseTargetChanged);
    // The pulse has already started, so the next change is its end. The extra 2000 ms leave room
    // for a late timer.
    ASSERT_TRUE(ended.wait(AppShellState::kNudgeMs + 2000));
    EXPECT_FALSE(timed.filesPulseTarget());
    EXPECT_EQ(defaults.boolValue(AppShellState::kFilesNudgeShownKey), true);
}

TEST_F(ShellState, InspectorFormAndContentTaps) {
    // The limit itself is not compact: 999 gives the covering form, 1000 the inline one.
    EXPECT_TRUE(AppShellState::isCompact(999));
    EXPECT_FALSE(AppShellState::isCompact(1000));

    const QString card = someCardId();
    store->setSelectedCardId(card);
    ASSERT_TRUE(state->selectedCard());
    EXPECT_EQ(state->selectedCard()->id, card);
    state->contentTapped(999); // covering inspector: a tap does not close it
    EXPECT_EQ(store->selectedCardId(), card);
    state->contentTapped(1000);
    EXPECT_FALSE(store->selectedCardId());

    // The selection is only an id and need not name a card. selectedCard() is then empty, so test
    // it before dereferencing.
    store->setSelectedCardId(QStringLiteral("no-such-card"));
    EXPECT_FALSE(state->selectedCard());
}

TEST_F(ShellState, AvatarInitialAndAccessibleName) {
    EXPECT_EQ(state->profileAccessibleName(), "Sign in");
    // A display name that is present wins even when empty, giving an empty initial rather than the
    // email's "A". Without a name the email is used, and without either "U". Upper-casing covers
    // letters beyond ASCII, as "éva" gives "É".
    const struct {
        std::optional<QString> displayName, email;
        QString initial;
    } cases[] = {{std::nullopt, std::nullopt, "U"},
                 {std::nullopt, "ada@example.org", "A"},
                 {"zoë", "ada@example.org", "Z"},
                 {"", "ada@example.org", ""},
                 {"éva", std::nullopt, "É"}};
    for (const auto& c : cases) {
        // Both values are set in every round, nullopt included, so nothing carries over from the
        // case before.
        session->setDisplayName(c.displayName);
        session->setEmail(c.email);
        EXPECT_EQ(state->avatarInitial(), c.initial);
    }
    session->setAccessToken("a");
    session->setRefreshToken("r");
    session->setUserId("u");
    // The name is worked out from the session's present state: the same object said "Sign in"
    // before the tokens and user id were set.
    EXPECT_EQ(state->profileAccessibleName(), "Profile");
}
