// The shell as a desktop program: the update check's answer, the main
// window's place, the desktop's colour scheme, the tray glyph's colour, the
// installed icon and the inspector's move.
#include "DesktopShellFixture.h"
#include "QuietAppOptions.h"

#include "support/Ed25519TestKey.h"
#include "support/LocalServerSupport.h"
#include "support/ManualAnimationClock.h"
#include "support/TestUtil.h"
#include "model/DatabaseManager.h"
#include "platform/Clock.h"
#include "ui/components/BrandIcon.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/DesktopColorScheme.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/SchemeHandlerRegistration.h"
#include "ui/shell/TrayHost.h"
#include "ui/shell/UpdateCheckPrompt.h"
#include "ui/profile/UpdatesSettingsModel.h"
#include "ui/profile/UpdatesSettingsView.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/CardInspectorModel.h"
#include "ui/shell/VantleApp.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

// Quit with a card open whose description was typed in and whose other
// text is offered: the user's text is written while the windows are whole,
// and the program goes without a fault.
TEST(DesktopProgramQuit, AnOpenCardsEditIsWrittenBeforeTheWindowsGo) {
    // The flag is stored before the app is constructed, so the program starts with onboarding
    // already marked as done.
    Defaults::standard().setBool(QStringLiteral("onboardingCompleted"), true);
    auto app = std::make_unique<VantleApp>(test::quietAppOptions());
    BoardStore& store = app->store();
    await(store.loadBoard());
    ASSERT_FALSE(store.columns().isEmpty());
    store.addCard(QStringLiteral("Open at quit"), store.columns().first().id, CardSource::granola);
    ASSERT_FALSE(store.allCards().isEmpty());
    const QString id = store.allCards().last().id;
    app->openMainWindow();
    ASSERT_TRUE(app->mainWindow() && app->mainWindow()->shell());
    AppShellView& shell = *app->mainWindow()->shell();
    store.setSelectedCardId(id);
    ASSERT_TRUE(waitUntil([&] { return shell.inspector() != nullptr; }));
    auto* view = qobject_cast<CardDetailInspector*>(shell.inspector());
    ASSERT_TRUE(view);
    CardInspectorModel& inspector = view->model();
    using Field = CardInspectorModel::TextField;
    // Focus and typed text mark the description as being edited. That is why the reload below
    // doesn't put the other text in its place but holds it as outsideChange().
    inspector.setFieldFocused(Field::description, true);
    inspector.setDescription(QStringLiteral("Mine, typed before quitting"));
    // This write goes straight to the database, past the store, as another program's would. The
    // store and the inspector learn of it from the reload().
    Card theirs = *store.db().fetchCard(id);
    theirs.description = QStringLiteral("An agent's");
    store.db().updateCard(theirs);
    await(store.reload());
    ASSERT_TRUE(waitUntil([&] { return inspector.outsideChange(Field::description).has_value(); }));

    // The shared pointer keeps the database open after app.reset() has destroyed the store. From
    // there on only db and id may be used: store, shell, view and inspector all refer to objects
    // that are gone.
    const std::shared_ptr<DatabaseManager> db = store.sharedDb();
    app.reset();
    // Two texts compete for the field here. The user's has to win over the one already in the
    // database, although nobody answered the offer.
    EXPECT_EQ(db->fetchCard(id)->description, "Mine, typed before quitting");
}

namespace {
// A signing key of the test's own, for feeds the updater trusts.
struct FeedKey : test::Ed25519TestKey {
    // The key goes into Updater::Configuration as base64 text, while sign() works on the raw feed
    // bytes.
    QString publicKeyText() const { return QString::fromLatin1(publicKey().toBase64()); }
};
} // namespace

// Each row builds its own controller, runs the check through the prompt and reads the message box
// that comes up. The rows differ in the configuration and in what the fetch answers.
TEST_F(DesktopShell, UpdateCheckTellsWhatItFound) {
    FeedKey key;
    const QByteArray newer =
        R"({"version": "9.0.0", "url": "https://example.org/9.0.0", "notes": "Faster."})";
    const QByteArray same = R"({"version": "1.0.0", "url": "https://example.org/1.0.0"})";
    // One fetch function answers both requests of a check: a path ending in ".sig" gets the
    // signature, and another path gets the feed. The signature is made here from the same bytes
    // that are served, so the two belong together.
    auto serving = [&key](QByteArray feed) -> Updater::Fetch {
        return [feed, signature = key.sign(feed)](QUrl url) -> QCoro::Task<QByteArray> {
            co_return url.path().endsWith(".sig") ? signature : feed;
        };
    };
    // The co_return after the throw is not reached, but it makes the lambda a coroutine. The error
    // therefore travels inside the returned task and comes out where the updater awaits it, not at
    // the call itself.
    const Updater::Fetch failing = [](QUrl) -> QCoro::Task<QByteArray> {
        throw Error(QStringLiteral("The update server answered with status 503"));
        co_return QByteArray();
    };
    // The last value is the running version. Against 1.0.0 the feed `same` is no update and the
    // feed `newer`, with 9.0.0, is one.
    const Updater::Configuration configured{"https://updates.example.org/feed.json", key.publicKeyText(),
                                            "1.0.0"};
    // `text` is the beginning of the expected message, compared with startsWith(). The first row
    // needs that, because its message goes on with a place that the test doesn't spell out.
    const struct {
        const char* name;
        Updater::Configuration configuration;
        Updater::Fetch fetch;
        QString text;
        bool offersRelease;
    } cases[] = {
        {"no feed configured", Updater::Configuration{{}, key.publicKeyText(), "1.0.0"}, serving(newer),
         "The update feed is not set (updateFeedUrl in ", false},
        {"server error", configured, failing,
         "Couldn't check for updates: The update server answered with status 503", false},
        {"up to date", configured, serving(same), "You're up to date.", false},
        {"newer version", configured, serving(newer), "Version 9.0.0 is available.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The opener passed to the controller notes the address here instead of starting a
        // browser. The list is declared before the controller, so it outlives the lambda that
        // refers to it.
        QList<QUrl> opened;
        UpdaterController controller(c.configuration, c.fetch, defaults, [&opened](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // run() has to return while the message is still to come or still open. The test then
        // polls for the box and presses its button itself.
        UpdateCheckPrompt::run(controller.updater(), nullptr);
        ASSERT_TRUE(waitUntil([] { return shownMessage() != nullptr; }, 5000));
        QMessageBox* box = shownMessage();
        EXPECT_TRUE(box->text().startsWith(c.text)) << box->text().toStdString();
        // Stays null when no button carries the release text, which is the expected result in the
        // three rows that offer no release.
        QAbstractButton* view = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == UpdateCheckPrompt::kViewRelease)
                view = button;
        }
        EXPECT_EQ(view != nullptr, c.offersRelease);
        if (view) {
            view->click();
            EXPECT_EQ(opened, QList<QUrl>({QUrl("https://example.org/9.0.0")}));
        }
        // The box is removed by hand so that shownMessage() in the next row can't find this one
        // again.
        delete box;
    }
}

// The background check at start: at most once a day, and it asks about a
// version once; the Updates pane still shows what it found. Each step is a
// start of the program at the given time with the feed then served.
TEST_F(DesktopShell, BackgroundCheckAsksAboutEachNewVersionOnceAndAtMostDaily) {
    // The rows share `defaults`, so each start sees the check date and the announced version that
    // the earlier ones stored. Their order matters, and a row can't be run or moved on its own.
    FeedKey key;
    const auto feed = [](const char* version) {
        return QByteArray(R"({"version": ")") + version + R"(", "url": "https://example.org/)" + version + R"("})";
    };
    // Row two comes 3600 seconds after the first check and is not due. Row three comes exactly one
    // interval after it and is, so the limit itself counts as due. It also shows that the skipped
    // start left the date alone: counted from row two, row three would be 3600 seconds short. Rows
    // four and five each lie one interval and one second after the check before them.
    const double day = Updater::kCheckInterval;
    const double t0 = 1'800'000'000;
    const struct {
        const char* name;
        double at;
        QByteArray feed;
        bool checks;
        bool asks;
    } starts[] = {
        {"first start, up to date", t0, feed("1.0.0"), true, false},
        {"an hour later a new version is out, but the day is not over", t0 + 3600, feed("9.0.0"), false, false},
        {"a day later: found, and asked about", t0 + day, feed("9.0.0"), true, true},
        {"the next start, a day on: still out, not asked again", t0 + 2 * day + 1, feed("9.0.0"), true, false},
        {"a newer one still: asked", t0 + 3 * day + 2, feed("9.1.0"), true, true},
    };
    // Without these two values the first row is a true first start: no check has been made and no
    // version has been asked about.
    defaults.remove(Updater::kLastCheckDateKey);
    defaults.remove(Updater::kAnnouncedVersionKey);
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        // The time is captured by value and stands still for the whole row, so the stored check
        // date is exactly start.at and can be compared below.
        Clock::setSourceForTesting([now = start.at] { return now; });
        int fetches = 0;
        QList<QUrl> opened;
        UpdaterController controller(
            Updater::Configuration{"https://updates.example.org/feed.json", key.publicKeyText(), "1.0.0"},
            [&fetches, served = start.feed, signature = key.sign(start.feed)](QUrl url) -> QCoro::Task<QByteArray> {
                ++fetches;
                co_return url.path().endsWith(".sig") ? signature : served;
            },
            defaults, [&opened](const QUrl& url) {
                opened.append(url);
                return true;
            });
        Updater& updaterObject = controller.updater();
        // The pane is open before the check begins, so what it shows afterwards must have reached
        // it through the updater's changes.
        UpdatesSettingsView pane(updaterObject, {});
        pane.resize(600, 400);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

        // As the program's launch does it.
        EXPECT_EQ(updaterObject.isBackgroundCheckDue(), start.checks);
        if (updaterObject.isBackgroundCheckDue()) {
            // The announcement is set up before start(), so it is in place by the time the check
            // has a result.
            UpdateCheckPrompt::announceBackgroundCheck(updaterObject, [] { return nullptr; });
            updaterObject.start();
        }
        // With no check started this wait ends at once. The 50 ms after it give a message box that
        // should not come the time to show up.
        ASSERT_TRUE(waitUntil([&] { return updaterObject.status() != Updater::Status::checking; }, 5000));
        spin(50);
        // A check makes two requests, one for the feed and one for its signature.
        EXPECT_EQ(fetches, start.checks ? 2 : 0);
        QMessageBox* box = shownMessage();
        ASSERT_EQ(box != nullptr, start.asks);
        // Whether a version was found is separate from whether the user is asked. In the fourth
        // row 9.0.0 is found again, so the pane shows it, but no box appears because the third row
        // already asked about it.
        const bool found = start.checks && updaterObject.status() == Updater::Status::updateAvailable;
        EXPECT_EQ(pane.viewReleaseButton()->isVisible(), found) << "the pane tells of a found version either way";
        EXPECT_EQ(pane.outcomeLabel()->isVisible(), found);
        if (start.checks) {
            EXPECT_EQ(pane.lastCheckLabel()->fullText(), UpdatesSettingsModel::lastCheckText(start.at));
        }
        if (!box)
            continue;
        EXPECT_EQ(box->text(), updaterObject.statusMessage());
        QTest::mouseClick(pane.viewReleaseButton(), Qt::LeftButton);
        EXPECT_EQ(opened, QList<QUrl>({updaterObject.availableRelease()->pageUrl}));
        // A box left open would be found in the next row, where the fourth start expects none.
        delete box;
    }
    // The clock's source is shared by the whole process. Left in place, it would hold later tests
    // at the time of the last row.
    Clock::setSourceForTesting({});
}

// "Check now" on the Updates pane: what it found and "Last checked" both
// show the new check while the pane stays open.
TEST_F(DesktopShell, CheckNowOnTheUpdatesPaneShowsTheNewLastCheck) {
    FeedKey key;
    const QByteArray same = R"({"version": "1.0.0", "url": "https://example.org/1.0.0"})";
    const double earlier = 1'800'000'000;
    // Five days and three hours later, 1'800'442'800. The gap is wide enough for the two times to
    // read differently on the label.
    const double now = earlier + 5 * 86400 + 3 * 3600;
    // Stored before the controller and the pane are built, so the pane opens with an earlier check
    // to show.
    defaults.setNumber(Updater::kLastCheckDateKey, earlier);
    Clock::setSourceForTesting([now] { return now; });
    UpdaterController controller(
        Updater::Configuration{"https://updates.example.org/feed.json", key.publicKeyText(), "1.0.0"},
        [same, signature = key.sign(same)](QUrl url) -> QCoro::Task<QByteArray> {
            co_return url.path().endsWith(".sig") ? signature : same;
        },
        defaults);
    UpdatesSettingsView pane(controller.updater(), {});
    pane.resize(600, 400);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.lastCheckLabel()->fullText(), UpdatesSettingsModel::lastCheckText(earlier));

    QTest::mouseClick(pane.checkNowButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane.outcomeLabel()->fullText() == "You're up to date."; }, 5000));
    EXPECT_EQ(pane.lastCheckLabel()->fullText(), UpdatesSettingsModel::lastCheckText(now));
    // Proves that the check above means something: if both times gave the same text, a label that
    // was not refreshed would pass too.
    EXPECT_NE(UpdatesSettingsModel::lastCheckText(now), UpdatesSettingsModel::lastCheckText(earlier));
    Clock::setSourceForTesting({});
}

// The first window saves its frame and is destroyed, and a second one built on the same context
// has to take that frame up again.
TEST_F(DesktopShell, MainWindowComesBackWhereTheUserLeftIt) {
    // A frame left by an earlier test would be restored here and hide the designed size.
    Defaults::standard().remove(MainWindow::kFrameKey);
    MainWindow& first = showMain();
    EXPECT_EQ(first.size(), QSize(1400, 820)) << "the designed size the first time";
    const QRect moved(130, 90, 1180, 760);
    first.setGeometry(moved);
    // The frame must turn up in the defaults while the window is still open, since the window is
    // destroyed below without a hide.
    ASSERT_TRUE(waitUntil([] { return Defaults::standard().data(MainWindow::kFrameKey).has_value(); }, 3000));
    // Quit while shown: the window goes without being hidden first.
    window.reset();

    // The next start: new menu commands, a new window.
    commands = std::make_unique<MenuCommands>(*context, hooks);
    MainWindow again(*context, *commands, false);
    // The place is checked before show() and again after it: the constructor has to restore it,
    // and showing the window must not shift it.
    EXPECT_EQ(again.geometry(), moved);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.geometry(), moved);
}

// With the desktop light, a dark result can only come from the preference or the default. The
// first row shows that a missing preference means dark, not "system". "Dark" shows that capitals
// don't matter, and the last row that the argument beats the stored value.
TEST_F(DesktopShell, LaunchAppearanceIsTheStoredPreference) {
    // The desktop runs light; the stored preference is dark.
    defaults.setString(appearance::kPreferenceKey, "dark");
    // Records the desktop's scheme, which the "system" row falls back on. The stored "dark" is not
    // changed by it.
    appearance::desktopSchemeChanged(ColorScheme::light, defaults);
    const struct {
        const char* stored;
        QStringList arguments;
        ColorScheme expected;
    } cases[] = {
        {nullptr, {}, ColorScheme::dark},
        {"dark", {}, ColorScheme::dark},
        {"Dark", {}, ColorScheme::dark},
        {"light", {}, ColorScheme::light},
        {"system", {}, ColorScheme::light},
        {"dark", {"-ForceLightAppearance"}, ColorScheme::light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            defaults.setString(appearance::kPreferenceKey, c.stored);
        else
            defaults.remove(appearance::kPreferenceKey);
        EXPECT_EQ(appearance::launchScheme(c.arguments, defaults), c.expected);
    }
}

// Building the controller must not fetch. The program calls start() itself when it is ready, as
// the second half does.
TEST_F(DesktopShell, UpdaterControllerLeavesTheFirstCheckToTheProgram) {
    FeedKey key;
    int fetches = 0;
    const Updater::Fetch counting = [&fetches](QUrl) -> QCoro::Task<QByteArray> {
        ++fetches;
        co_return QByteArray();
    };
    UpdaterController controller(
        Updater::Configuration{"https://updates.example.org/feed.json", key.publicKeyText(), "1.0.0"},
        counting, defaults);
    spin(50);
    EXPECT_EQ(fetches, 0) << "no check before the window has painted";
    controller.updater().start();
    // The fetch answers with an empty feed, so the test looks at whether a request was made and
    // not at what came of it.
    EXPECT_TRUE(waitUntil([&] { return fetches > 0; }, 3000));
}

namespace {
// The settings portal as a desktop runs it, on the test's own bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    // The colour scheme as the portal numbers it: 1 prefers dark, 2 prefers light and 0 states no
    // preference.
    uint value = 1;

    void change(uint next) {
        // The value is set before the signal goes out, so a Read() made in answer to the signal
        // already gets the new one.
        value = next;
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopColorScheme::kPath, DesktopColorScheme::kInterface, QStringLiteral("SettingChanged"));
        // The signal carries the value in a single variant, unlike the answer of Read(), which
        // wraps it twice. The reader has to cope with both forms.
        signal << QString::fromLatin1(DesktopColorScheme::kNamespace)
               << QString::fromLatin1(DesktopColorScheme::kKey)
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(next)));
        m_bus.send(signal);
    }

public slots:
    // Exported on the bus as a method because it is a public slot. A question about another
    // setting gets an empty string.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String(DesktopColorScheme::kNamespace) ||
            key != QLatin1String(DesktopColorScheme::kKey))
            return QDBusVariant(QString());
        // The portal's answer: the value in a variant in a variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(value))));
    }

private:
    // QDBusConnection is a handle, so this copy sends on the same connection under which the
    // service is registered.
    QDBusConnection m_bus;
};

// A private session bus for the test.
struct PrivateBus {
    QProcess daemon;
    QString address;
    PrivateBus() {
        // With --nofork the daemon stays the child process that terminate() can end, and
        // --print-address=1 writes the bus address to standard output, where it is read below.
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!daemon.waitForStarted(5000))
            return;
        waitUntil([&] { return daemon.canReadLine(); }, 5000);
        // If the daemon doesn't start or prints nothing in time, the address stays empty, and the
        // test checks for that before connecting.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // Waiting lets the daemon finish before the QProcess is destroyed.
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
};
} // namespace

TEST_F(DesktopShell, SystemAppearanceFollowsTheDesktopWhileRunning) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    // Two separate connections, one for each side, so calls and signals really cross the bus as
    // they do between two programs.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "portal");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "program");
    ASSERT_TRUE(service.isConnected() && client.isConnected());
    FakePortal portal(service);
    // The object and the service name are registered before DesktopColorScheme is built, so its
    // first read finds a portal to answer it.
    ASSERT_TRUE(service.registerObject(DesktopColorScheme::kPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(DesktopColorScheme::kService));

    defaults.setString(appearance::kPreferenceKey, "system");
    // Starts from light, so the dark expected below must have come from the portal.
    Appearance::shared().setScheme(ColorScheme::light);
    DesktopColorScheme desktop(client);
    // Connected after construction and still in time for the first read, whose answer arrives
    // through the event loop. A read finished inside the constructor would have sent changed() to
    // nobody and left the appearance light.
    QObject::connect(&desktop, &DesktopColorScheme::changed,
                     [this](ColorScheme scheme) { appearance::desktopSchemeChanged(scheme, defaults); });
    // The first read: the desktop prefers dark.
    ASSERT_TRUE(waitUntil([&] { return desktop.scheme() == ColorScheme::dark; }, 5000));
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::dark);

    // Changes while running: light, back to dark, then "no preference".
    for (const auto& [value, expected] : {std::pair{2u, ColorScheme::light}, std::pair{1u, ColorScheme::dark},
                                          std::pair{0u, ColorScheme::light}}) {
        SCOPED_TRACE(value);
        // The expected scheme flips at each step, starting from the dark of the first read, so a
        // signal that got lost can't pass unnoticed. The value 0 counts as light.
        portal.change(value);
        EXPECT_TRUE(waitUntil([&] { return Appearance::shared().scheme() == expected; }, 5000));
    }

    // A user who picked Dark stays dark; the desktop's scheme is still kept
    // for a later "System".
    defaults.setString(appearance::kPreferenceKey, "dark");
    Appearance::shared().setScheme(ColorScheme::dark);
    portal.change(2);
    EXPECT_TRUE(waitUntil([&] { return appearance::desktopScheme() == ColorScheme::light; }, 5000));
    // That something does not change can't be waited for, so the event loop gets 100 ms in which a
    // wrong change would show.
    spin(100);
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::dark);
}

// The glyph's colour is worked out from a picture of the panel. A light panel must give the text
// colour of the light scheme, and a dark one that of the dark scheme.
TEST(TrayGlyph, StandsOutOnThePanel) {
    const struct {
        const char* name;
        QColor panel;
        ColorScheme glyphScheme;
    } panels[] = {{"white panel", QColor("#ffffff"), ColorScheme::light},
                  {"dark grey panel", QColor("#202124"), ColorScheme::dark},
                  {"mid-dark blue panel", QColor("#2b3a55"), ColorScheme::dark}};
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        // The panel with a glyph drawn on it: the panel's colour still rules.
        QImage picture(26, 26, QImage::Format_RGB32);
        picture.fill(p.panel);
        QPainter painter(&picture);
        // The line contrasts with the panel: #202124 has a lightness of about 0.13 and gets a
        // white line. It covers a few dozen of the 676 pixels, so the fill stays by far the most
        // common colour.
        painter.setPen(QPen(p.panel.lightnessF() < 0.5 ? Qt::white : Qt::black, 2));
        painter.drawLine(3, 13, 22, 13);
        painter.end();
        EXPECT_EQ(TrayHost::glyphColorOn(picture), Theme::textPrimary().resolved(p.glyphScheme));
    }
}

// Covers the icon from the bundled SVG to the installed file, the desktop entry that names it and
// the pixmap painted for the windows.
TEST(ProgramIcon, InstalledAsAScalableHicolorIconOnce) {
    const QString dataHome = AppPaths::homeDir() + "/.local/share";
    QFile bundled(QString::fromLatin1(BrandIcon::kSvgResource));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    const QByteArray svg = bundled.readAll();
    ASSERT_TRUE(svg.contains("<svg"));
    SchemeHandlerRegistration::Result first;
    SchemeHandlerRegistration::ensureIcon(svg, dataHome, first);
    EXPECT_TRUE(first.iconWritten) << first.error.toStdString();
    QFile installed(dataHome + "/icons/hicolor/scalable/apps/vantle.svg");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), svg);
    SchemeHandlerRegistration::Result again;
    // The same SVG is already in place, so the second call must leave the file alone and report
    // that nothing was written.
    SchemeHandlerRegistration::ensureIcon(svg, dataHome, again);
    EXPECT_FALSE(again.iconWritten);
    // The desktop file names it.
    QFile desktop(":/vantle.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    // The entry gives the name without folder or ending, which is how an icon theme finds
    // vantle.svg. The newlines around it make sure that it is the whole line.
    EXPECT_TRUE(desktop.readAll().contains("\nIcon=vantle\n"));
    // The windows' icon is the same picture, painted.
    const QImage painted = BrandIcon::pixmap(96).toImage();
    // One point in the middle near the top lies on the accent colour, and the outermost corner is
    // transparent, so the shape doesn't fill its square.
    EXPECT_EQ(painted.pixelColor(48, 10), Theme::accentLime().resolved());
    EXPECT_EQ(painted.pixelColor(1, 1).alpha(), 0);
    // Every new window asks for each size: the picture is drawn once.
    EXPECT_EQ(BrandIcon::pixmap(256).cacheKey(), BrandIcon::pixmap(256).cacheKey());
}

// Quit takes the window down with the inspector open: what was typed there
// is written as it goes, while the shell around it is half gone.
TEST_F(DesktopShell, AnInspectorEditWaitingWhenTheWindowGoesIsWritten) {
    const QString id = someCardId();
    // Held by pointer so the test can pick the moment of destruction. The store belongs to the
    // fixture and outlives the shell, so it can be read afterwards.
    auto shell = std::make_unique<AppShellView>(*context);
    shell->resize(1400, 820);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    store->setSelectedCardId(id);
    ASSERT_TRUE(waitUntil([&] { return shell->inspector() != nullptr; }));
    auto* inspector = qobject_cast<CardDetailInspector*>(shell->inspector());
    ASSERT_TRUE(inspector);
    inspector->model().setDescription(QStringLiteral("Typed just before quitting"));
    // The edit must still be unsaved here. Otherwise an ordinary save would already have written
    // it and the test would say nothing about the destructor.
    ASSERT_TRUE(inspector->model().hasPendingSave());
    shell.reset();
    EXPECT_EQ(store->findCard(id)->card.description, "Typed just before quitting");
}

TEST_F(DesktopShell, InspectorMovesInAndOutFromTheTrailingEdgeOnEveryShowing) {
    // Made before the shell so that the animations run on it from the start. Their time then moves
    // by the advanceBy() steps and not by real time.
    ManualAnimationClock clock;
    AppShellView shell(*context);
    shell.resize(1400, 820);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));

    // The appear work runs again when the window shows again.
    store->setActiveSection(AppSection::files);
    // The section is set to files first, so the board found after the second show() must come from
    // the appear work running again.
    shell.hide();
    shell.show();
    EXPECT_EQ(store->activeSection(), AppSection::board);

    store->setSelectedCardId(someCardId());
    ASSERT_TRUE(waitUntil([&] { return shell.inspector() != nullptr; }));
    QWidget* inspector = shell.inspector();
    const int right = shell.detailArea()->width();
    // A step of no length lets the animation take its starting place without moving on.
    clock.advanceBy(0);
    EXPECT_LT(shell.inspectorProgress(), 0.5);
    // At rest the left edge lies at right - kInspectorWidth. The start has to be more than 100
    // pixels further out than that.
    EXPECT_GT(inspector->x(), right - AppShellState::kInspectorWidth + 100) << "starts off the trailing edge";
    // 75 ms is half of the 150 ms the slide takes. The wide bounds leave room for the easing
    // curve, and the 100 ms that follow carry it past the end.
    clock.advanceBy(75);
    EXPECT_GT(shell.inspectorProgress(), 0.2);
    EXPECT_LT(shell.inspectorProgress(), 0.8);
    clock.advanceBy(100);
    EXPECT_DOUBLE_EQ(shell.inspectorProgress(), 1.0);
    // QRect::right() is the last column inside the rectangle, one less than left plus width.
    EXPECT_EQ(inspector->geometry().right(), right - 1);

    // Crossing below 1000 wide: in its covering form, in again from the edge.
    shell.resize(900, 820);
    clock.advanceBy(0);
    // Progress below 1 after it had reached 1 shows that the slide began anew with the resize.
    EXPECT_LT(shell.inspectorProgress(), 1.0);
    clock.advanceBy(200);
    EXPECT_EQ(inspector->geometry(), shell.detailArea()->rect());

    // Closing slides it out before it goes.
    QPointer<QWidget> leaving(inspector);
    store->setSelectedCardId(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shell.inspector() == nullptr; }));
    clock.advanceBy(75);
    ASSERT_TRUE(leaving);
    // In the covering form the widget rests at x = 0, so a positive x means it is on its way out.
    EXPECT_GT(leaving->x(), 0);
    clock.advanceBy(200);
    EXPECT_TRUE(waitUntil([&] {
        // Plain event processing doesn't deliver deferred deletes posted at this loop level, so
        // they are sent by hand to let the widget go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !leaving;
    }));
    EXPECT_EQ(AppShellView::inspectorAnimation().durationMs(), ReduceMotion::shared().isOn() ? 10 : 150);
}

#include "DesktopShellTest.moc"
