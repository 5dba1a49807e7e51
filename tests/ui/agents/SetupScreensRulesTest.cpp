// The rules of the AI tools, Granola and Claude chat screens, without a display.
#include "platform/Defaults.h"
#include "ui/agents/ClaudeChatSetupState.h"
#include "ui/agents/ClaudeCodeSetupState.h"
#include "ui/agents/GranolaSetupState.h"
#include "ui/agents/ComposerDrafts.h"

#include <QFile>

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

using Verification = GranolaSetupState::Verification;
using Actions = GranolaSetupState::Actions;
using Tone = SetupStatusTone;

// Each row drives a fresh state through a few attempt calls, then reads what the screen would
// show. The stored token reaches the state only as the flag passed when reading. An attempt
// outranks it: "ready" reads Connected with the flag false, and the last row reads Connecting with
// the flag true.
TEST(GranolaSetupRules, StatusToneAndHintFollowTheAttemptThenTheStoredToken) {
    struct Case {
        const char* name;
        std::function<void(GranolaSetupState&)> reach;
        bool connected;
        QString status;
        Tone tone;
        // After a failure the hint is the very text given to fail(), while the status line keeps a
        // fixed phrase.
        QString hint;
        // False in the two rows that end in checking, so a second attempt cannot be started while
        // one waits on the browser.
        bool connectEnabled;
    };
    // A stored token and a fresh success share status and tone but not the hint. The last row
    // fails first and then starts again, so an old error must not show through the new attempt.
    const QList<Case> cases{
        {"idle, not connected", [](auto&) {}, false, "Not connected", Tone::neutral,
         "Tap Connect Granola to link your account.", true},
        {"idle, token stored", [](auto&) {}, true, "Connected", Tone::success,
         "Connected. Tap Get tasks to import action items from recent meetings.", true},
        {"checking", [](auto& s) { s.startChecking(); }, false, "Connecting\u2026", Tone::checking,
         "Opening browser\u2026", false},
        {"ready", [](auto& s) { s.startChecking(), s.succeed(); }, false, "Connected", Tone::success,
         "Connected. Tap Get tasks to import your action items.", true},
        {"failed", [](auto& s) { s.startChecking(), s.fail("Token exchange failed: bad code"); }, false,
         "Connection failed", Tone::warning, "Token exchange failed: bad code", true},
        {"cancelled is idle again", [](auto& s) { s.startChecking(), s.cancel(); }, false, "Not connected",
         Tone::neutral, "Tap Connect Granola to link your account.", true},
        {"failed, then a new attempt", [](auto& s) { s.fail("x"), s.startChecking(); }, true, "Connecting\u2026",
         Tone::checking, "Opening browser\u2026", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each row keeps one row's attempt from reaching the next.
        GranolaSetupState state;
        c.reach(state);
        EXPECT_EQ(state.statusLine(c.connected), c.status);
        EXPECT_EQ(state.tone(c.connected), c.tone);
        EXPECT_EQ(state.hint(c.connected), c.hint);
        EXPECT_EQ(state.connectEnabled(), c.connectEnabled);
    }
}

// The first argument is "connected", the second "signed in". Once connected, the second no longer
// matters; without a connection it decides between connecting and signing in.
TEST(GranolaSetupRules, ConnectedOffersItsActionsEvenSignedOut) {
    EXPECT_EQ(GranolaSetupState::actions(true, false), Actions::getTasksAndDisconnect);
    EXPECT_EQ(GranolaSetupState::actions(true, true), Actions::getTasksAndDisconnect);
    EXPECT_EQ(GranolaSetupState::actions(false, true), Actions::connect);
    EXPECT_EQ(GranolaSetupState::actions(false, false), Actions::signIn);
}

TEST(GranolaSetupRules, DisplayNameIsStoredTrimmedAndABlankOneRemovesIt) {
    Defaults& defaults = Defaults::standard();
    const QString key = GranolaSetupState::kDisplayNameKey;
    struct Case {
        QString typed;
        std::optional<QString> stored;
        bool offersSave;
    };
    // The second row loses its outer blanks and tabs but keeps the one inside the name. The last
    // row would fail with QString::trimmed(), which also strips newlines.
    const QList<Case> cases{
        {"Ann", "Ann", true},
        {" \tAnn Lee \t", "Ann Lee", true},
        {"", std::nullopt, false},
        {" \t ", std::nullopt, false},
        // Only blanks and tabs are trimmed.
        {"\nAnn", "\nAnn", true},
    };
    for (const Case& c : cases) {
        // A known value goes in before each save, so the nullopt rows prove that the key was
        // removed and not merely never set.
        defaults.setString(key, "before");
        GranolaSetupState::saveDisplayName(c.typed, defaults);
        EXPECT_EQ(defaults.string(key), c.stored) << c.typed.toStdString();
        EXPECT_EQ(GranolaSetupState::offersSave(c.typed), c.offersSave) << c.typed.toStdString();
    }
    // Reads what the last row left behind, so adding or moving rows at the end of the table
    // changes this expectation.
    EXPECT_EQ(GranolaSetupState::storedDisplayName(defaults), "\nAnn");
}

// A name being typed is kept on disk until it is saved: the screen opened
// after a crash shows it; saved, it goes, and the stored name shows.
TEST(GranolaSetupRules, ANameBeingTypedIsKeptUntilSaved) {
    Defaults& defaults = Defaults::standard();
    GranolaSetupState::saveDisplayName("Ann", defaults);
    // With nothing being typed, the shown name is the stored one.
    EXPECT_EQ(GranolaSetupState::shownDisplayName(defaults), "Ann");
    GranolaSetupState::keepTypedName("Ann Le", defaults);
    // Writes out what is kept at once, so the file can be read on the next lines without waiting.
    ComposerDrafts::fields().flush();
    QFile kept(ComposerDrafts::fields().path());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("Ann Le"));
    EXPECT_EQ(GranolaSetupState::shownDisplayName(defaults), "Ann Le");
    // The save comes first, so the name then handed to keepTypedName equals the stored one and
    // leaves nothing to keep.
    GranolaSetupState::saveDisplayName("Ann Lee", defaults);
    GranolaSetupState::keepTypedName("Ann Lee", defaults);
    EXPECT_EQ(GranolaSetupState::shownDisplayName(defaults), "Ann Lee");
    ComposerDrafts::fields().flush();
    // The file itself has to be gone; an empty one left behind would fail here.
    EXPECT_FALSE(QFile::exists(ComposerDrafts::fields().path())) << "nothing left to keep";
}

// The first argument is "signed in", the second "cloud access". Access without a sign-in still
// gives the signed-out card.
TEST(ClaudeChatSetupRules, TheCardNeedsSignInFirstThenCloudAccess) {
    using Card = ClaudeChatSetupState::Card;
    EXPECT_EQ(ClaudeChatSetupState::card(false, false), Card::signedOut);
    EXPECT_EQ(ClaudeChatSetupState::card(false, true), Card::signedOut);
    EXPECT_EQ(ClaudeChatSetupState::card(true, false), Card::needsCloudAccess);
    EXPECT_EQ(ClaudeChatSetupState::card(true, true), Card::ready);
}

TEST(ClaudeChatSetupRules, TheMaskHidesTheWholeTokenWhateverTheLength) {
    // Always twelve stars, so the mask does not tell the token's length: the one-letter token
    // below gets as many as the long one.
    const QString stars(12, '*');
    struct Case {
        QString base;
        QString token;
        QString masked;
    };
    const QList<Case> cases{
        // A short address: a cut after 30 characters would show "abc".
        {"https://a.io", "abcdefgh", "https://a.io/api/mcp?token=" + stars},
        {"https://a.io", "x", "https://a.io/api/mcp?token=" + stars},
        // The token begins right after the 30th character.
        {"https://abcd.io", "secret", "https://abcd.io/api/mcp?token=" + stars},
        // A longer address shows its first 30 characters.
        {"https://service.example.com", "vk_0123456789abcdefghijklmnopqrstuvwxyz",
         "https://service.example.com/ap" + stars},
        {"", "t", "/api/mcp?token=" + stars},
    };
    for (const Case& c : cases) {
        const QString url = ClaudeChatSetupState::connectorURL(c.base, c.token);
        const QString masked = ClaudeChatSetupState::maskedURL(url);
        EXPECT_EQ(masked.toStdString(), c.masked.toStdString()) << url.toStdString();
        // The second argument reveals the address: true gives it whole, false gives the masked
        // form.
        EXPECT_EQ(ClaudeChatSetupState::displayedURL(url, true), url);
        EXPECT_EQ(ClaudeChatSetupState::displayedURL(url, false), masked);
    }
    // No address gives no stars either, and a missing token gives an empty address rather than one
    // with an empty token.
    EXPECT_EQ(ClaudeChatSetupState::maskedURL(""), "");
    EXPECT_EQ(ClaudeChatSetupState::connectorURL("https://a.io", std::nullopt), "");
}

TEST(ClaudeChatSetupRules, TheTokenIsPercentEncodedInTheURL) {
    // Holds characters that would change the query if left bare: "&" would end the value and "%"
    // would begin an escape. The space has to become %20, because QUrlQuery does not read "+" as a
    // space.
    const QString token = "a+b/c=d&e f%";
    const QString url = ClaudeChatSetupState::connectorURL("https://a.io", token);
    EXPECT_EQ(url, "https://a.io/api/mcp?token=a%2Bb%2Fc%3Dd%26e%20f%25");
    // The service reads back exactly the token.
    EXPECT_EQ(QUrlQuery(QUrl(url)).queryItemValue("token", QUrl::FullyDecoded), token);
    // Letters, digits and the marks - . _ ~ need no encoding in an address, so such a token
    // appears unchanged.
    EXPECT_EQ(ClaudeChatSetupState::connectorURL("https://a.io", "vk_AZaz09-._~"),
              "https://a.io/api/mcp?token=vk_AZaz09-._~");
}

TEST(ClaudeCodeSetupRules, StartsAtClaudeFoldedAndClosingDetailsChecksAgain) {
    ClaudeCodeSetupState state;
    EXPECT_EQ(state.selectedTool(), AISetupTool::claude);
    EXPECT_FALSE(state.showAdvanced());
    EXPECT_FALSE(state.setupHarness());
    // selectTool answers whether the choice changed: false for the tool already chosen, true for
    // another.
    EXPECT_FALSE(state.selectTool(AISetupTool::claude));
    EXPECT_TRUE(state.selectTool(AISetupTool::codex));
    state.openDetails(HarnessDefinition::codex());
    ASSERT_TRUE(state.setupHarness());
    EXPECT_EQ(state.setupHarness()->id, "codex");
    state.closeDetails();
    EXPECT_FALSE(state.setupHarness());
    // One closing counts as one refresh; neither choosing a tool nor opening the details has added
    // to it.
    EXPECT_EQ(state.detectionRefresh(), 1);
    // The lists are compared in order, so Claude Code has to come before Codex.
    EXPECT_EQ(ClaudeCodeSetupState::harnesses(),
              (QList<HarnessDefinition>{HarnessDefinition::claudeCode(), HarnessDefinition::codex()}));
    // Setting up is offered when only the adapter is missing as well as when the whole CLI is, and
    // no longer once both paths are known.
    EXPECT_TRUE(ClaudeCodeSetupState::offersSetUp(HarnessStatus::adapterMissing("/c")));
    EXPECT_TRUE(ClaudeCodeSetupState::offersSetUp(HarnessStatus::cliMissing()));
    EXPECT_FALSE(ClaudeCodeSetupState::offersSetUp(HarnessStatus::ready("/c", "/a")));
}

} // namespace
