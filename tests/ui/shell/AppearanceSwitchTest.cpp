// A switch of the appearance while a screen is open: every screen looks as
// the same screen made in the new appearance, with nothing kept of the old.
#include "store/StoreServices.h"
#include "support/AppearanceSwitchCheck.h"
#include "support/FocusRingCheck.h"
#include "support/TestUtil.h"

#include "account/UpdaterController.h"
#include "account/UserSession.h"
#include "capture/ShortcutSettings.h"
#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "store/BoardStore.h"
#include "store/FileWatcherIndexing.h"
#include "support/TaskProbe.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/MarkdownEditorSession.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/profile/AboutView.h"
#include "ui/profile/ProfileView.h"
#include "ui/shell/AppShellState.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/FilesSection.h"
#include "ui/shell/SectionViews.h"
#include "ui/shell/SettingsWindow.h"
#include "ui/shell/ShellContext.h"
#include "vault/FolderManager.h"

#include "../../account/FakeKeychain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vantle;
using namespace vantle::test;

namespace {

// Compares two copies of each screen: one made in the old appearance and switched while open, the
// other made after the switch. They must agree in what appearanceDifferences() lists and in nearly
// every painted pixel. The fixture builds one board, notes folder and session that both copies
// use, a table says how to make each screen, and showScreen() lets a copy settle before it is
// compared. The appearance is one setting for the whole process, so the order counts: set the old
// one, make the first copy, switch, then make the second while the first is still open.
constexpr const char* kSwitchNote = R"(# Launch plan

The plain body text of the note, long enough to wrap once or twice in the
editor, with **bold**, *italic* and `inline code`.

- A list item
- [ ] A task

> A quote.
)";

// Its members are public because the screen makers are free functions and lambdas outside the
// class, which reach into the fixture they are given.
class AppearanceSwitch : public ::testing::Test {
public:
    void SetUp() override {
        Fonts::installApplicationFont();
        // Still pictures: what moves is no change of appearance.
        ReduceMotion::shared().setDesktopAnimationsEnabled(false);
        ASSERT_TRUE(dir.isValid());
        vault = dir.path() + "/Notes";
        QDir().mkpath(vault);
        QFile file(vault + "/plan.md");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kSwitchNote);
        file.close();
        const BoardStoreServices services = test::servicesWithWatcher();
        store = std::make_unique<BoardStore>(true, services);
        await(store->loadBoard());
        // The inspector screen takes the first of allCards(), so the board must hold a card before
        // any screen is made.
        store->seedFirstTimeCards(std::nullopt, defaults);
        // Goes through a copy of the list, since unregistering a folder changes the list being
        // read. Afterwards the test's own folder is the only one registered.
        for (const RegisteredFolder& folder : QList<RegisteredFolder>(store->folderManager().folders()))
            store->folderManager().unregisterFolder(folder.path);
        store->folderManager().registerFolder(vault);
        // Indexed before any screen exists, because openNote() looks plan.md up in the database
        // and gives up if it is not there.
        store->fileWatcher()->indexFolderSync(vault);
        session = std::make_unique<UserSession>(KeychainStore(keychain, QStringLiteral("vantle")), defaults);
        // The fetch function answers every URL with no bytes, so the updater gets nothing from the
        // network through it.
        updater = std::make_unique<UpdaterController>(
            Updater::Configuration{}, [](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray(); },
            defaults);
        shortcuts = std::make_unique<ShortcutSettings>(defaults);
        state = std::make_unique<AppShellState>(*store, *session, defaults);
        context = std::make_unique<ShellContext>(ShellContext{*store, *session, *state, *updater});
    }
    void TearDown() override {
        // The appearance and the motion setting outlive the fixture. Both are put to fixed values
        // here, also when an ASSERT ended the test halfway through a switch.
        Appearance::shared().setScheme(ColorScheme::dark);
        ReduceMotion::shared().setDesktopAnimationsEnabled(true);
    }

    ProfileView::Context profileContext() {
        return ProfileView::Context{*store,
                                    *session,
                                    updater->updater(),
                                    *shortcuts,
                                    defaults,
                                    [] {},
                                    [] {},
                                    [] {},
                                    []() -> QCoro::Task<AuthService::CallbackResult> {
                                        throw AuthService::AuthError::cancelled();
                                        // Not reached, but needed: a lambda is a coroutine only if
                                        // its body has a co_ keyword. Without this line the
                                        // exception would leave the call itself instead of the
                                        // task that is awaited.
                                        co_return AuthService::CallbackResult{};
                                    },
                                    [](QString) -> QCoro::Task<void> { co_return; },
                                    [](QWidget* page, std::function<void()>) -> QWidget* { return new QWidget(page); },
                                    {},
                                    {}};
    }

    // Opens the note in a files section and waits until its text is styled
    // in the editor.
    static bool openNote(FilesSection& section, BoardStore& store, const QString& vault) {
        FilesScreenState& files = section.filesView()->state();
        // The file list fills in after the section is made, so selecting waits for its first
        // entries. Each step that fails returns false, which the caller records as a failure.
        if (!waitUntil([&] { return !files.cachedFileEntries().isEmpty(); }))
            return false;
        const std::optional<FileEntry> entry = store.db().fetchFile(vault, "plan.md");
        if (!entry)
            return false;
        files.selectFile(*entry);
        // The same rows in every copy of the screen: the outline shows the note.
        files.revealInOutline(*entry);
        return waitUntil([&] {
            // Looked up afresh on each poll, because the detail pane may have no editor yet or may
            // put another in its place.
            auto* editor =
                section.filesView()->detail()->editorWidget()
                    ? section.filesView()->detail()->editorWidget()->findChild<MarkdownTextEditor*>()
                    : nullptr;
            // The text is checked as well as the loading state: an editor that has not been given
            // the note yet could also say that it is not loading.
            return editor && !editor->isLoading() && section.editorSession().isEditable() &&
                   editor->currentText().startsWith("# Launch plan");
        });
    }

    QTemporaryDir dir;
    QString vault;
    FakeKeychain keychain;
    Defaults defaults{AppPaths::configDir() + "/defaults.json"};
    // Declared in the order they are made from one another. Destruction runs the other way, so the
    // context and the state go before the session and the store they were built with.
    std::unique_ptr<BoardStore> store;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<UpdaterController> updater;
    std::unique_ptr<ShortcutSettings> shortcuts;
    std::unique_ptr<AppShellState> state;
    std::unique_ptr<ShellContext> context;
};

// One screen of the table: how to make it, and its size.
struct SwitchedScreen {
    // Also part of the screenshots' file names, so it should be unique and fit for a path.
    const char* name;
    // Called four times for a screen, two copies in each direction, so it must give an equal
    // screen each time from the same fixture.
    std::function<std::unique_ptr<QWidget>(AppearanceSwitch&)> make;
    // A default QSize is invalid and leaves the widget at the size it takes by itself, as for
    // settings and about.
    QSize size;
};

std::unique_ptr<QWidget> profileAt(AppearanceSwitch& f, ProfileRoute route) {
    return std::make_unique<ProfileView>(f.profileContext(), route);
}

// Makes the first-run view and takes it forward by the given number of steps: 0 stays on the
// welcome, 2 runs getStarted() and skipAgentTools() and ends on the shortcuts. Three is the
// highest value, as there are only three steps to index. The services passed in load an empty
// chime and register nothing.
std::unique_ptr<QWidget> onboardingAt(AppearanceSwitch& f, int steps) {
    OnboardingServices services;
    services.chimeLoader = [] { return OnboardingFlow::Chime(); };
    services.registerServer = [](LocalMCPServer&) {};
    services.reduceMotion = [] { return true; };
    auto view = std::make_unique<OnboardingView>(*f.session, *f.store, services);
    OnboardingState& state = view->state();
    const std::function<void()> stepsInOrder[] = {[&] { state.getStarted(); },
                                                  [&] { state.skipAgentTools(); },
                                                  [&] {
                                                      state.flow().setShortcutsReady(true);
                                                      state.continueFromShortcuts();
                                                  }};
    for (int i = 0; i < steps; ++i)
        stepsInOrder[i]();
    return view;
}

// Built on the first call and kept for the whole run. The lambdas capture nothing and get the
// fixture as an argument, so the table holds no reference to a fixture that is gone.
const std::vector<SwitchedScreen>& switchedScreens() {
    static const std::vector<SwitchedScreen> screens{
        {"shell-board",
         [](AppearanceSwitch& f) -> std::unique_ptr<QWidget> {
             return std::make_unique<AppShellView>(*f.context);
         },
         {1200, 800}},
        {"files-note",
         [](AppearanceSwitch& f) -> std::unique_ptr<QWidget> {
             auto section = std::make_unique<FilesSection>(*f.store);
             section->resize(1100, 700);
             section->show();
             // openNote() polls a live screen, so the section is sized and shown before it, at the
             // table's size, and showScreen() has nothing left to resize. A note that fails to
             // open is recorded, and the screen is still returned.
             EXPECT_TRUE(AppearanceSwitch::openNote(*section, *f.store, f.vault));
             return section;
         },
         {1100, 700}},
        {"inspector",
         [](AppearanceSwitch& f) -> std::unique_ptr<QWidget> {
             return std::make_unique<CardDetailInspector>(*f.store, f.store->allCards().first(), [] {});
         },
         {420, 760}},
        {"profile-overview",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::overview); },
         {900, 760}},
        {"profile-claudeChat",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::claudeChat); },
         {900, 760}},
        {"profile-claudeCode",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::claudeCode); },
         {900, 760}},
        {"profile-granola",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::granola); },
         {900, 760}},
        {"profile-dataSync",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::dataSync); },
         {900, 760}},
        {"profile-capture",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::capture); },
         {900, 760}},
        {"profile-updates",
         [](AppearanceSwitch& f) { return profileAt(f, ProfileRoute::updates); },
         {900, 760}},
        {"settings",
         [](AppearanceSwitch& f) -> std::unique_ptr<QWidget> {
             return std::make_unique<SettingsWindow>(f.updater->updater(), f.defaults);
         },
         {}},
        {"about",
         [](AppearanceSwitch&) -> std::unique_ptr<QWidget> { return std::make_unique<AboutView>(); },
         {}},
        {"onboarding-welcome", [](AppearanceSwitch& f) { return onboardingAt(f, 0); }, {900, 640}},
        {"onboarding-agent-tools", [](AppearanceSwitch& f) { return onboardingAt(f, 1); }, {900, 640}},
        {"onboarding-shortcuts", [](AppearanceSwitch& f) { return onboardingAt(f, 2); }, {900, 640}},
        {"onboarding-sign-in", [](AppearanceSwitch& f) { return onboardingAt(f, 3); }, {900, 640}},
    };
    return screens;
}

// Makes a screen, shows it and returns once it is at rest. Both copies go through here, so a
// difference between them is not one of size or of a reveal caught halfway.
std::unique_ptr<QWidget> showScreen(const SwitchedScreen& screen, AppearanceSwitch& fixture) {
    std::unique_ptr<QWidget> widget = screen.make(fixture);
    if (screen.size.isValid())
        widget->resize(screen.size);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    // Reveals and slides end, and what is made on show is made.
    spin(700);
    // A first-run screen's slide may outlast that on a busy machine: the
    // screen it leaves goes once the slide has ended.
    if (auto* onboarding = qobject_cast<OnboardingView*>(widget.get())) {
        EXPECT_TRUE(waitUntil([&] { return !onboarding->isTransitioning(); }, 20000));
        // Objects given to deleteLater() go only when their event is delivered. Sending those
        // events now keeps the page just left from being compared as part of the screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return widget;
}

QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? "dark" : "light";
}

TEST_F(AppearanceSwitch, EveryScreenTakesTheNewAppearanceAtOnce) {
    for (const SwitchedScreen& screen : switchedScreens()) {
        // Both directions are tried, as a colour kept from the dark appearance and one kept from
        // the light can sit in different places.
        for (ColorScheme to : {ColorScheme::light, ColorScheme::dark}) {
            const ColorScheme from = to == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
            SCOPED_TRACE(QStringLiteral("%1, %2 to %3")
                             .arg(screen.name, schemeName(from), schemeName(to))
                             .toStdString());
            // Set before the first copy is made, so that the copy really starts in the old
            // appearance.
            Appearance::shared().setScheme(from);
            std::unique_ptr<QWidget> switched = showScreen(screen, *this);
            Appearance::shared().setScheme(to);
            // Gives the event loop time for restyling and repainting that the switch has queued.
            spin(100);
            std::unique_ptr<QWidget> fresh = showScreen(screen, *this);
            // Compares the widgets themselves, which can name what differs; the pictures below
            // catch what only the painting shows.
            const QStringList differences = appearanceDifferences(switched.get(), fresh.get());
            EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
            // What is painted: colours kept in a painter's cache show here.
            // The new screen's scroll bars show for a moment as it appears,
            // as the program's style has them: compared once they have gone.
            const int allowed = fresh->width() * fresh->height() / 1000;
            // The result is left unused on purpose: this only gives the pictures up to 2.5 seconds
            // to come together, and the check after it decides on pictures taken anew.
            waitUntil(
                [&] {
                    return pixelsThatDiffer(switched->grab().toImage(), fresh->grab().toImage()) <= allowed;
                },
                2500);
            const QImage seenSwitched = switched->grab().toImage();
            const QImage seenFresh = fresh->grab().toImage();
            // Stops here if the sizes differ, since counting pixels makes sense only between
            // pictures of one size.
            ASSERT_EQ(seenSwitched.size(), seenFresh.size());
            EXPECT_LE(pixelsThatDiffer(seenSwitched, seenFresh),
                      seenFresh.width() * seenFresh.height() / 1000)
                << "the switched screen is painted differently from one started in its appearance";
            // The two side by side only when they differ: alike, the screen's
            // own pictures show them.
            if (pixelsThatDiffer(seenSwitched, seenFresh) > 0) {
                const QString shots = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/build/screenshots/";
                QDir().mkpath(shots);
                seenSwitched.save(shots + QStringLiteral("%1-switched-%2.png").arg(screen.name, schemeName(to)));
                seenFresh.save(shots + QStringLiteral("%1-started-%2.png").arg(screen.name, schemeName(to)));
            }
        }
    }
}

} // namespace
