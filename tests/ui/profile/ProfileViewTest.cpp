// The profile screens and the about window drawn offscreen in both
// appearances: clicks on rows, routes and Back, the sign-out through the
// window's confirmation, the recorder, the updates switch, the data and
// sync cards and the icon's clicks, with a screenshot of each screen.
#include "ProfileFixture.h"

#include "capture/CaptureFakes.h"
#include "platform/Clock.h"
#include "capture/SnippetCaptureCoordinator.h"
#include "support/LocalServerSupport.h"
#include "support/SettledGrab.h"
#include "support/TestUtil.h"
#include "ui/agents/ClaudeChatSetupView.h"
#include "ui/agents/ClaudeCodeSetupView.h"
#include "ui/agents/GranolaSetupView.h"
#include "ui/agents/SetupBlocks.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/AppearancePreference.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/Fonts.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/effects/SpinEffect.h"
#include "ui/profile/AboutView.h"
#include "ui/profile/CaptureSettingsView.h"
#include "ui/profile/DataSyncView.h"
#include "ui/profile/ProfileOverviewSection.h"
#include "ui/profile/ProfileRowButton.h"
#include "ui/profile/ProfileView.h"
#include "ui/profile/ProfileWidgets.h"
#include "ui/profile/ShortcutRecorderField.h"
#include "ui/components/TakenKeys.h"
#include "platform/GlobalShortcut.h"
#include "ui/profile/SyncStatusObserver.h"
#include "ui/profile/UpdatesSettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QAction>
#include <QTest>
#include <QVBoxLayout>

using namespace vantle;
using namespace vantle::test;

namespace {

class ProfileScreens : public ProfileFixture, public ::testing::WithParamInterface<ColorScheme> {
protected:
    void SetUp() override {
        ProfileFixture::SetUp();
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
        Appearance::shared().setScheme(GetParam());
    }
    void TearDown() override { Appearance::shared().setScheme(ColorScheme::dark); }

    ProfileView::Context context(QStringList* remoteLog = nullptr) {
        return ProfileView::Context{
            *store,
            *session,
            updater->updater(),
            *shortcuts,
            defaults,
            [this] { calls << "openBoard"; },
            [this] { calls << "scan"; },
            [this] { calls << "openAbout"; },
            [this]() -> QCoro::Task<AuthService::CallbackResult> {
                calls << "browser";
                throw AuthService::AuthError::cancelled();
                co_return AuthService::CallbackResult{};
            },
            [remoteLog, this](QString token) -> QCoro::Task<void> {
                if (remoteLog)
                    *remoteLog
                        << QStringLiteral("remote %1 signedIn=%2").arg(token).arg(session->isSignedIn());
                co_return;
            },
            [](QWidget* page, std::function<void()>) -> QWidget* {
                auto* waiting = new QWidget(page);
                waiting->setObjectName("waiting");
                return waiting;
            },
            {},
            {}};
    }

    // A window of the main window's detail size around the page.
    std::unique_ptr<ProfileView> showPage(ProfileRoute route, QStringList* remoteLog = nullptr) {
        auto page = std::make_unique<ProfileView>(context(remoteLog), route);
        page->resize(900, 760);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        return page;
    }

    static QPoint centreOf(QWidget* widget, QWidget* in) {
        return widget->mapTo(in, widget->rect().center());
    }

    QStringList calls;
};

// The route whose pane a page shows, by the pane's type.
QString paneKind(QWidget* pane) {
    if (qobject_cast<ProfileOverviewSection*>(pane))
        return "overview";
    if (qobject_cast<DataSyncView*>(pane))
        return "dataSync";
    if (qobject_cast<CaptureSettingsView*>(pane))
        return "capture";
    if (qobject_cast<UpdatesSettingsView*>(pane))
        return "updates";
    if (qobject_cast<ClaudeCodeSetupView*>(pane))
        return "claudeCode";
    if (qobject_cast<GranolaSetupView*>(pane))
        return "granola";
    if (qobject_cast<ClaudeChatSetupView*>(pane))
        return "claudeChat";
    return pane ? "other" : "none";
}

} // namespace

TEST_P(ProfileScreens, OverviewSignedOutAndSignedIn) {
    auto page = showPage(ProfileRoute::overview);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);
    EXPECT_TRUE(page->backButton()->isHidden());
    EXPECT_TRUE(overview->isVisible());
    EXPECT_GT(overview->height(), 400);
    EXPECT_TRUE(overview->signedOutCard()->isVisible());
    EXPECT_FALSE(overview->signedInCard()->isVisible());
    EXPECT_FALSE(overview->showsSignOutRow());
    EXPECT_EQ(overview->granolaStatusLabel()->fullText(), "Sign in to enable");
    EXPECT_EQ(overview->aiToolsStatusLabel()->fullText(), "Not running");
    EXPECT_EQ(overview->aboutSubtitleLabel()->fullText(), "Version 0.1.0");
    EXPECT_EQ(overview->updatesSubtitleLabel()->fullText(), "Auto-check on");
    save(*page, "profile-overview", "signed-out");

    // Signing in elsewhere redraws the card and the rows.
    signIn(QStringLiteral("ada lovelace"), QStringLiteral("ada@example.com"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(overview->signedInCard()->isVisible());
    EXPECT_EQ(overview->avatarLabel()->text(), "A");
    EXPECT_EQ(overview->nameLabel()->fullText(), "ada lovelace");
    EXPECT_EQ(overview->emailLabel()->fullText(), "ada@example.com");
    EXPECT_TRUE(overview->showsSignOutRow());
    EXPECT_EQ(overview->granolaStatusLabel()->fullText(), "Needs setup");
    save(*page, "profile-overview", "signed-in");

    QTest::mouseClick(overview->openBoardButton(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{"openBoard"});
}

namespace {

// The colour a label's text is drawn in, and the background behind it:
// among the label's pixels in the page's picture, the one farthest from the
// colour of its top-left corner.
std::pair<QColor, QColor> inkOf(const QImage& page, QWidget* label, QWidget* pageWidget) {
    const QRect box(label->mapTo(pageWidget, QPoint(0, 0)), label->size());
    const QColor background = page.pixelColor(box.topLeft());
    QColor ink = background;
    int best = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            if (d > best) {
                best = d;
                ink = c;
            }
        }
    }
    return {ink, background};
}

// A theme colour, which may be see-through, as it shows over `background`.
QColor over(const QColor& color, const QColor& background) {
    const qreal a = color.alphaF();
    auto mix = [a](int top, int bottom) { return qRound(top * a + bottom * (1 - a)); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST_P(ProfileScreens, OverviewTextsInTheirColourRoles) {
    // Each status the integration rows can show, in its colour: success
    // only for a connection, the secondary colour for everything else.
    const QColor success = Theme::successText().resolved();
    const QColor secondary = Theme::textSecondary().resolved();
    enum class Server { none, failed, running };
    struct Case {
        const char* state;
        Server server;
        bool signedIn;
        bool granolaToken;
        const char* aiTools;
        QColor aiToolsColour;
        const char* granola;
        QColor granolaColour;
    };
    const Case cases[] = {
        {"signed-out", Server::none, false, false, "Not running", secondary, "Sign in to enable", secondary},
        {"signed-out-serving", Server::running, false, true, "Connected", success, "Sign in to enable", secondary},
        {"needs-setup", Server::failed, true, false, "Not running", secondary, "Needs setup", secondary},
        {"connected", Server::running, true, true, "Connected", success, "Connected", success},
    };
    const QColor primary = Theme::textPrimary().resolved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A server that cannot take its port does not run.
        const quint16 port = freeLoopbackPort();
        QTcpServer taken;
        if (c.server == Server::failed) {
            ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port));
        }
        BoardStoreServices services = c.server == Server::none ? BoardStoreServices{} : servicesServingOn(port);
        if (c.server == Server::none) {
            services.findClaudeExecutable = [] { return std::nullopt; };
            services.makeMCPServer = {};
        }
        const bool token = c.granolaToken;
        services.granolaTokenStored = [token] { return token; };
        store = std::make_unique<BoardStore>(true, services);
        await(store->loadBoard());
        if (c.server != Server::none)
            store->startMCPServer();
        if (c.server == Server::running) {
            ASSERT_TRUE(store->mcpServer() && store->mcpServer()->isRunning());
        }
        if (c.server == Server::failed) {
            ASSERT_FALSE(store->mcpServer() && store->mcpServer()->isRunning());
        }
        session->clearSession();
        if (c.signedIn)
            signIn();
        auto page = showPage(ProfileRoute::overview);
        auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
        ASSERT_TRUE(overview);
        ASSERT_TRUE(waitUntil([&] {
            return overview->granolaStatusLabel()->fullText() == c.granola &&
                   overview->aiToolsStatusLabel()->fullText() == c.aiTools;
        })) << overview->aiToolsStatusLabel()->fullText().toStdString() << " / "
            << overview->granolaStatusLabel()->fullText().toStdString();
        QCoreApplication::processEvents();
        const QImage picture = page->grab().toImage();
        // The signed-out and signed-in overviews are pictured by the test
        // above; these two are the states only this table reaches.
        if (c.server == Server::running)
            picture.save(screenshotPath("profile-overview", c.state));

        struct Label {
            const char* name;
            QWidget* label;
            QColor expected;
        };
        const Label labels[] = {
            {"AI tools status", overview->aiToolsStatusLabel(), c.aiToolsColour},
            {"Granola status", overview->granolaStatusLabel(), c.granolaColour},
            {"Capture subtitle", overview->captureSubtitleLabel(), secondary},
            {"Updates subtitle", overview->updatesSubtitleLabel(), secondary},
            {"About subtitle", overview->aboutSubtitleLabel(), secondary},
        };
        for (const Label& l : labels) {
            SCOPED_TRACE(l.name);
            ASSERT_TRUE(l.label->isVisible());
            const auto [ink, background] = inkOf(picture, l.label, page.get());
            const QColor expected = over(l.expected, background);
            EXPECT_LT(distance(ink, expected), 40)
                << ink.name().toStdString() << " for " << expected.name().toStdString();
            // Nearer its own colour than the other status colour and primary.
            const QColor other = over(l.expected == success ? secondary : success, background);
            EXPECT_GT(distance(ink, other), 2 * distance(ink, expected)) << ink.name().toStdString();
            EXPECT_GT(distance(ink, over(primary, background)), 2 * distance(ink, expected))
                << ink.name().toStdString();
        }
    }
}

// A divider runs from its inset to the card's inner edge: the card's edge
// line beside it is unbroken, and the divider reaches the pixel before it.
TEST_P(ProfileScreens, CardDividersEndInsideTheirCards) {
    signIn();
    for (const ProfileRoute route : {ProfileRoute::overview, ProfileRoute::updates, ProfileRoute::dataSync}) {
        auto page = showPage(route);
        SCOPED_TRACE(paneKind(page->pane()).toStdString());
        const QImage picture = page->grab().toImage();
        // The divider has no meta-object of its own.
        QList<QWidget*> dividers;
        for (QWidget* widget : page->pane()->findChildren<QWidget*>())
            if (dynamic_cast<InsetDivider*>(widget) && widget->isVisible())
                dividers.append(widget);
        ASSERT_FALSE(dividers.isEmpty());
        for (QWidget* divider : dividers) {
            QWidget* card = divider->parentWidget();
            const QPoint line = divider->mapTo(page.get(), QPoint(0, 0));
            const int edge = card->mapTo(page.get(), QPoint(card->width() - 1, 0)).x();
            const QColor border = picture.pixelColor(edge, line.y() - 1);
            EXPECT_EQ(picture.pixelColor(edge, line.y()), border) << "over the card's edge at y " << line.y();
            EXPECT_GT(
                distance(picture.pixelColor(edge - 1, line.y()), picture.pixelColor(edge - 1, line.y() - 1)),
                10)
                << "short of the card's edge at y " << line.y();
        }
    }
}

// The Appearance row shows the appearance in use and follows a theme
// picked in the settings, for the eye and the screen reader alike.
TEST_P(ProfileScreens, AppearanceRowFollowsTheThemePicked) {
    auto page = showPage(ProfileRoute::overview);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);
    const auto shows = [&](const QString& subtitle, ColorScheme scheme, const QString& spokenTail = {}) {
        const QString word = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_EQ(overview->appearanceSubtitleLabel()->fullText(), subtitle);
        EXPECT_EQ(overview->appearanceBadge()->text(), word.toUpper());
        EXPECT_EQ(overview->appearanceBadge()->accessibleName(), QStringLiteral("Appearance: ") + word + spokenTail);
    };
    const ColorScheme scheme = GetParam();
    const ColorScheme other = scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    const auto preferenceFor = [](ColorScheme s) {
        return s == ColorScheme::dark ? AppearancePreference::dark : AppearancePreference::light;
    };
    const auto label = [](ColorScheme s) { return s == ColorScheme::dark ? QStringLiteral("Dark") : QStringLiteral("Light"); };
    const QString change = QStringLiteral(" \u2014 change it in Settings");

    appearance::applyPreference(preferenceFor(scheme), defaults);
    shows(label(scheme) + change, scheme);
    // "System" while the desktop draws as the program already does: the
    // scheme stays, the words change.
    appearance::desktopSchemeChanged(scheme, defaults);
    appearance::applyPreference(AppearancePreference::system, defaults);
    EXPECT_EQ(Appearance::shared().scheme(), scheme);
    shows(QStringLiteral("System \u2014 follows the desktop"), scheme, QStringLiteral(", following the desktop"));
    spin(20); // the row takes the new texts' sizes
    EXPECT_GE(overview->appearanceBadge()->width(), overview->appearanceBadge()->sizeHint().width());
    // The longer words shown whole: the label grows with its text.
    ThemedLabel* subtitle = overview->appearanceSubtitleLabel();
    EXPECT_TRUE(waitUntil([&] { return subtitle->text() == subtitle->fullText(); }))
        << subtitle->text().toStdString();
    save(*page, "profile-appearance", "system");
    // The other theme picked: the scheme and the words change together.
    appearance::applyPreference(preferenceFor(other), defaults);
    EXPECT_EQ(Appearance::shared().scheme(), other);
    shows(label(other) + change, other);
    EXPECT_TRUE(waitUntil([&] { return subtitle->text() == subtitle->fullText(); }))
        << subtitle->text().toStdString();
}

// How much a symbol's box stands apart from the ground behind it, summed
// over its pixels.
int symbolInk(const QImage& image, const QRectF& box, const QColor& ground) {
    int ink = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                   std::abs(c.blue() - ground.blue());
        }
    return ink;
}

// The signed-out avatar is a circle; its person symbol and the rows'
// chevrons are drawn semibold.
TEST_P(ProfileScreens, SignedOutAvatarIsACircleWithSemiboldSymbols) {
    auto page = showPage(ProfileRoute::overview);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);
    IconTile* avatar = overview->placeholderAvatar();
    ASSERT_TRUE(avatar && avatar->isVisible());
    EXPECT_EQ(avatar->size(), QSize(40, 40));
    const QImage card = overview->signedOutCard()->grab().toImage();
    const QPoint at = avatar->mapTo(overview->signedOutCard(), QPoint(0, 0));
    const QColor fill = Theme::subtleSurface().resolved();
    // The corner a rounded square fills lies outside the circle.
    EXPECT_NE(card.pixelColor(at + QPoint(4, 4)), fill);
    EXPECT_EQ(card.pixelColor(at + QPoint(20, 2)), fill);
    EXPECT_EQ(card.pixelColor(at + QPoint(2, 20)), fill);

    IconTile* chevron = nullptr;
    for (IconTile* tile : overview->findChildren<IconTile*>())
        if (tile->symbol() == "chevron.right" && tile->isVisible())
            chevron = tile;
    ASSERT_TRUE(chevron);
    const struct {
        IconTile* tile;
    } symbols[] = {{avatar}, {chevron}};
    for (const auto& c : symbols)
        EXPECT_EQ(c.tile->symbolWeight(), QFont::DemiBold) << c.tile->symbol().toStdString();
    // Strokes are whole device pixels, and at the chevron's 11 points the
    // two weights draw alike at 1x; the 14-point person shows the weight.
    const auto ink = [&](const std::function<void(QPainter&)>& paint) {
        QImage image(avatar->size(), QImage::Format_ARGB32);
        image.fill(fill);
        QPainter painter(&image);
        paint(painter);
        painter.end();
        const qreal side = Symbols::boxSize(avatar->symbolSize());
        return symbolInk(image, QRectF((image.width() - side) / 2, (image.height() - side) / 2, side, side), fill);
    };
    const auto reference = [&](QFont::Weight weight) {
        return ink([&](QPainter& painter) {
            Symbols::paint(painter, QRectF(avatar->rect()), avatar->symbol(), avatar->symbolSize(), weight,
                           Theme::textSecondary().resolved());
        });
    };
    const int regular = reference(QFont::Normal), semibold = reference(QFont::DemiBold);
    ASSERT_NE(regular, semibold);
    const int shown = ink([&](QPainter& painter) { avatar->render(&painter, QPoint(), QRegion(), {}); });
    EXPECT_LT(std::abs(shown - semibold), std::abs(shown - regular))
        << shown << " inked, regular " << regular << ", semibold " << semibold;
}

TEST_P(ProfileScreens, RowsTakeClicksAcrossTheirWidth) {
    auto page = showPage(ProfileRoute::overview);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);
    // A click in the empty middle of the About row, between its texts and
    // its chevron.
    ProfileRowButton* about = overview->row("About vantle");
    ASSERT_TRUE(about);
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(about->width() * 2 / 3, about->height() / 2));
    EXPECT_EQ(calls, QStringList{"openAbout"});
    // The appearance row only informs.
    QTest::mouseClick(overview->appearanceRow(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{"openAbout"});
    EXPECT_EQ(page->navigation().route(), ProfileRoute::overview);
    // Signed out, the Granola row asks for sign-in, which opens the browser
    // (cancelled here: no toast, the wait ends).
    QTest::mouseClick(overview->row("Granola"), Qt::LeftButton, {},
                      QPoint(overview->row("Granola")->width() / 2, 10));
    EXPECT_TRUE(waitUntil([&] { return !page->navigation().isSigningIn(); }));
    EXPECT_EQ(calls, (QStringList{"openAbout", "browser"}));
    EXPECT_FALSE(store->toast().has_value());
}

TEST_P(ProfileScreens, EachRouteAndBack) {
    auto page = showPage(ProfileRoute::overview);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);
    EXPECT_EQ(page->integrationRefreshes(), 1);

    struct Step {
        const char* row;
        ProfileRoute route;
        const char* kind;
        const char* screenshot;
    };
    signIn();
    for (const Step& step : {Step{"Capture", ProfileRoute::capture, "capture", "profile-capture"},
                             Step{"Updates", ProfileRoute::updates, "updates", "profile-updates"},
                             Step{"AI tools", ProfileRoute::claudeCode, "claudeCode", "profile-ai-tools"},
                             Step{"Granola", ProfileRoute::granola, "granola", "profile-granola"}}) {
        SCOPED_TRACE(step.row);
        auto* current = qobject_cast<ProfileOverviewSection*>(page->pane());
        ASSERT_TRUE(current);
        QTest::mouseClick(current->row(step.row), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->navigation().route(), step.route);
        EXPECT_EQ(paneKind(page->pane()), step.kind);
        EXPECT_TRUE(page->backButton()->isVisible());
        EXPECT_EQ(page->backButton()->accessibleName(), "Back");
        save(*page, step.screenshot, "default");
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(paneKind(page->pane()), "overview");
        EXPECT_TRUE(page->backButton()->isHidden());
    }
    // Data and sync has no row; its pane is reached from the chat set-up,
    // and Back from there leads to the overview, not to the chat.
    page->navigation().setRoute(ProfileRoute::claudeChat);
    QCoreApplication::processEvents();
    auto* chat = qobject_cast<ClaudeChatSetupView*>(page->pane());
    ASSERT_TRUE(chat);
    // From its first layout on, as the page shows it after one turn of
    // events, the first step holds its button 8 below its text, and the next
    // step follows 24 below it.
    {
        QList<SetupStepRow*> steps = chat->findChildren<SetupStepRow*>();
        std::sort(steps.begin(), steps.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        ASSERT_GE(steps.size(), 2);
        QAbstractButton* generate = chat->generateButton();
        ASSERT_TRUE(generate && generate->isVisible());
        const int textBottom = steps[0]->textLabel()->mapTo(chat, QPoint(0, steps[0]->textLabel()->height())).y();
        const int buttonTop = generate->mapTo(chat, QPoint(0, 0)).y();
        const int buttonBottom = buttonTop + generate->height();
        const int nextTop = steps[1]->mapTo(chat, QPoint(0, 0)).y();
        EXPECT_EQ(buttonTop - textBottom, 8);
        EXPECT_EQ(nextTop - buttonBottom, 24);
    }
    save(*page, "profile-claude-chat", "default");
    ASSERT_TRUE(chat->goToDataSyncButton());
    chat->goToDataSyncButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(paneKind(page->pane()), "dataSync");
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(page->navigation().route(), ProfileRoute::overview);
    // Routes do not refresh the integrations again.
    EXPECT_EQ(page->integrationRefreshes(), 1);
}

TEST_P(ProfileScreens, OpenedAtGranolaShowsBackAboveThePane) {
    auto page = showPage(ProfileRoute::granola);
    EXPECT_TRUE(page->backButton()->isVisible());
    EXPECT_LT(page->backButton()->mapTo(page.get(), QPoint()).y(),
              page->pane()->mapTo(page.get(), QPoint()).y());
    EXPECT_EQ(paneKind(page->pane()), "granola");
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(paneKind(page->pane()), "overview");
}

TEST_P(ProfileScreens, SignOutThroughTheWindowsConfirmation) {
    QStringList log;
    RecordingEngine engine(log, *session);
    store->setSyncEngine(&engine);
    signIn();
    auto page = showPage(ProfileRoute::overview, &log);
    ConfirmOverlay overlay(page.get(), *store);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);

    QTest::mouseClick(overview->row("Sign out"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(overlay.confirmButton());
    EXPECT_EQ(overlay.titleLabel()->text(), "Sign out of vantle?");
    EXPECT_EQ(overlay.confirmButton()->text(), "Sign out");
    // The picture once the card has grown in over the blurred page.
    ASSERT_TRUE(test::waitUntil(
        [&] { return overlay.backdropProgress() >= 0.999 && overlay.cardProgress() >= 0.999; }, 3000));
    save(*page, "profile-overview", "sign-out-confirm");
    QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_TRUE(log.isEmpty());

    QTest::mouseClick(overview->row("Sign out"), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(overlay.confirmButton());
    QTest::mouseClick(overlay.confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (QStringList{"stop signedIn=0", "remote access-1 signedIn=0"}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(overview->signedOutCard()->isVisible());
    EXPECT_FALSE(overview->showsSignOutRow());
    EXPECT_EQ(overview->granolaStatusLabel()->fullText(), "Sign in to enable");
    store->setSyncEngine(nullptr);
}

TEST_P(ProfileScreens, CaptureRecorderRecordsClearsAndWraps) {
    auto page = showPage(ProfileRoute::capture);
    auto* capture = qobject_cast<CaptureSettingsView*>(page->pane());
    ASSERT_TRUE(capture);
    ShortcutRecorderField* recorder = capture->recorder();
    EXPECT_EQ(recorder->displayText(), "Ctrl+Alt+S");
    save(*page, "profile-capture", "default");

    QTest::mouseClick(recorder, Qt::LeftButton, {}, QPoint(20, recorder->height() / 2));
    EXPECT_TRUE(recorder->isRecording());
    // A modifier alone keeps recording; Shift with a letter is typing.
    QTest::keyClick(recorder, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(recorder, Qt::Key_K, Qt::ShiftModifier);
    EXPECT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(shortcuts->keys(ShortcutName::captureSnippet()),
              QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K));
    EXPECT_EQ(recorder->displayText(), "Ctrl+Shift+K");

    // Escape leaves the keys as they were.
    recorder->startRecording();
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->displayText(), "Ctrl+Shift+K");
    // The clear mark empties the shortcut.
    QTest::mouseClick(recorder, Qt::LeftButton, {}, QPoint(recorder->width() - 16, recorder->height() / 2));
    EXPECT_EQ(shortcuts->keys(ShortcutName::captureSnippet()), std::nullopt);
    EXPECT_EQ(recorder->displayText(), "Record Shortcut");

    // A narrow page wraps the note instead of cutting it.
    CaptureSettingsView narrow(*shortcuts, {});
    narrow.resize(240, 400);
    narrow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&narrow));
    auto* note = narrow.findChildren<ThemedLabel*>().last();
    EXPECT_EQ(note->fullText(), "Press the shortcut from any app to capture selected text as a new note.");
    EXPECT_GT(note->height(), 2 * note->fontMetrics().height());
}

TEST_P(ProfileScreens, RecorderKeepsTheWorkingKeysWhenTheDesktopRefusesNewOnes) {
    // The desktop: another program holds Ctrl+Alt+T.
    FakeShortcut desktop;
    const QKeyCombination ctrlAltT(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T);
    desktop.taken << ctrlAltT;
    SnippetCaptureCoordinator coordinator(std::make_shared<FakeReader>(), std::make_shared<FakeTrust>(),
                                          &desktop, *shortcuts);
    const ShortcutName& name = ShortcutName::captureSnippet();
    auto page = showPage(ProfileRoute::capture);
    ShortcutRecorderField* recorder = qobject_cast<CaptureSettingsView*>(page->pane())->recorder();
    EXPECT_TRUE(recorder->problemText().isEmpty());
    const int plainHeight = recorder->height();

    recorder->startRecording();
    QTest::keyClick(recorder, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->problemText(), "Another program already uses Ctrl+Alt+T.");
    EXPECT_EQ(recorder->displayText(), "Ctrl+Alt+S");
    EXPECT_EQ(shortcuts->keys(name), name.defaultKeys);
    EXPECT_EQ(desktop.held.value(name.name), name.defaultKeys);
    EXPECT_EQ(recorder->accessibleDescription(), "Ctrl+Alt+S. Another program already uses Ctrl+Alt+T.");
    ASSERT_TRUE(waitUntil([&] { return recorder->height() > plainHeight; }));
    save(*page, "profile-capture", "refused");
    // A new recording starts without the old reason; leaving the screen
    // forgets it too.
    recorder->startRecording();
    EXPECT_TRUE(recorder->problemText().isEmpty());
    QTest::keyClick(recorder, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->problemText().isEmpty());
    recorder->window()->hide();
    EXPECT_TRUE(recorder->problemText().isEmpty());
    recorder->window()->show();

    // Keys that are free replace the old ones and the problem goes.
    const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
    recorder->startRecording();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(recorder->problemText().isEmpty());
    EXPECT_EQ(recorder->displayText(), "Ctrl+Alt+K");
    EXPECT_EQ(shortcuts->keys(name), ctrlAltK);
    EXPECT_EQ(desktop.held.value(name.name), ctrlAltK);
}

// The program's own keys (its menus', and those of screens not shown now)
// and the keys every program gives its own commands are refused with the
// refusal line, as keys another program holds are: a desktop-wide grab of
// Ctrl+Q would take Quit from every other program. The keys held stay.
TEST_P(ProfileScreens, RecorderRefusesTheProgramsKeysAndEveryProgramsOwn) {
    // The program's menus, in a window of their own.
    QWidget menus;
    auto* quit = new QAction(QStringLiteral("Quit vantle"), &menus);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    menus.addAction(quit);
    auto* newFolder = new QAction(QStringLiteral("New Folder"), &menus);
    newFolder->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
    menus.addAction(newFolder);
    // A key of a screen not on show (the card inspector's due date).
    TakenKeys::addProgramKeys({QKeySequence(QStringLiteral("Ctrl+D"))});

    const ShortcutName& name = ShortcutName::captureSnippet();
    auto page = showPage(ProfileRoute::capture);
    ShortcutRecorderField* recorder = qobject_cast<CaptureSettingsView*>(page->pane())->recorder();
    const struct {
        QKeyCombination keys;
        const char* refusal; // nullptr: recorded
    } cases[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Q), "vantle already uses Ctrl+Q."},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N), "vantle already uses Ctrl+Alt+N."},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_D), "vantle already uses Ctrl+D."},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_W), "Programs use Ctrl+W for their own commands."},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), "Programs use Ctrl+C for their own commands."},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
         "Programs use Ctrl+Shift+Z for their own commands."},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S),
         "Programs use Ctrl+Shift+S for their own commands."},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K), nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QKeyCombination> before = shortcuts->keys(name);
        const QString shownBefore = recorder->displayText();
        SCOPED_TRACE(GlobalShortcut::displayText(c.keys).toStdString());
        recorder->startRecording();
        QTest::keyClick(recorder, c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_FALSE(recorder->isRecording());
        if (c.refusal) {
            EXPECT_EQ(recorder->problemText(), QString::fromUtf8(c.refusal));
            EXPECT_EQ(shortcuts->keys(name), before);
            EXPECT_EQ(recorder->displayText(), shownBefore);
            EXPECT_TRUE(recorder->accessibleDescription().endsWith(QString::fromUtf8(c.refusal)));
        } else {
            EXPECT_TRUE(recorder->problemText().isEmpty());
            EXPECT_EQ(shortcuts->keys(name), c.keys);
        }
    }
    // The picture shows a refusal: the program's own Quit, refused.
    recorder->startRecording();
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(recorder->problemText(), QStringLiteral("vantle already uses Ctrl+Q."));
    spin(20);
    save(*page, "profile-capture", "refused-program-key");
}

TEST_P(ProfileScreens, UpdatesPaneReadsAndWritesTheUpdater) {
    Updater& updaterObject = updater->updater();
    auto view = std::make_unique<UpdatesSettingsView>(updaterObject, [] {});
    view->resize(700, 400);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->lastCheckLabel()->fullText(), "Never checked");
    EXPECT_TRUE(view->automaticSwitch()->isChecked());
    ASSERT_TRUE(view->versionLabel());
    EXPECT_EQ(view->versionLabel()->fullText(), "You're on vantle 0.1.0.");
    EXPECT_TRUE(view->checkNowButton()->isEnabled());

    QTest::mouseClick(view->automaticSwitch(), Qt::LeftButton);
    EXPECT_FALSE(updaterObject.automaticallyChecksForUpdates());
    // Shown again (a new pane): the setting lives in the updater.
    UpdatesSettingsView again(updaterObject, {});
    EXPECT_FALSE(again.automaticSwitch()->isChecked());

    // Each press is one check; this updater has no feed and says so.
    int checks = 0;
    QObject::connect(&updaterObject, &Updater::statusChanged, [&] { ++checks; });
    QTest::mouseClick(view->checkNowButton(), Qt::LeftButton);
    QTest::mouseClick(view->checkNowButton(), Qt::LeftButton);
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(view->outcomeLabel()->isVisible());
    EXPECT_EQ(view->outcomeLabel()->fullText(), updaterObject.statusMessage());
    EXPECT_TRUE(view->outcomeLabel()->fullText().startsWith("The update feed"));

    // Without a version the card is the last item.
    QCoreApplication::setApplicationVersion(QString());
    UpdatesSettingsView unversioned(updaterObject, {});
    EXPECT_EQ(unversioned.versionLabel(), nullptr);
}

// The overview's Updates row says how updates are checked: by hand only,
// and once a check has run, when it last did.
TEST_P(ProfileScreens, OverviewUpdatesRowFollowsTheSettingAndTheLastCheck) {
    auto page = showPage(ProfileRoute::overview);
    auto* overview = qobject_cast<ProfileOverviewSection*>(page->pane());
    ASSERT_TRUE(overview);
    updater->updater().setAutomaticallyChecksForUpdates(false);
    EXPECT_TRUE(test::waitUntil(
        [&] { return overview->updatesSubtitleLabel()->fullText() == "Manual checks only"; }))
        << overview->updatesSubtitleLabel()->fullText().toStdString();
    save(*page, "profile-overview", "updates-manual");

    updater->updater().setAutomaticallyChecksForUpdates(true);
    defaults.setNumber(Updater::kLastCheckDateKey, Clock::now() - 3 * 3600);
    EXPECT_TRUE(test::waitUntil([&] {
        return overview->updatesSubtitleLabel()->fullText().startsWith(
            QString::fromUtf8("Auto-check on \u2014 last checked "));
    })) << overview->updatesSubtitleLabel()->fullText().toStdString();
    save(*page, "profile-overview", "updates-last-checked");
}

// Sync turned on before signing in waits for the sign-in, in the encrypted
// mode and in the readable cloud mode alike.
TEST_P(ProfileScreens, DataSyncWaitsForSignInInEitherMode) {
    session->setSyncEnabled(true);
    session->setCloudAccessEnabled(false);
    auto page = showPage(ProfileRoute::dataSync);
    auto* sync = qobject_cast<DataSyncView*>(page->pane());
    ASSERT_TRUE(sync);
    using Mode = DataSyncModel::SyncMode;
    EXPECT_TRUE(sync->encryptedNotice()->isVisible());
    EXPECT_EQ(sync->statusLabel()->fullText(), "Waiting for sign-in");
    save(*page, "profile-data-sync", "waiting-sign-in-encrypted");

    QTest::mouseClick(sync->useCloudButton(), Qt::LeftButton);
    EXPECT_TRUE(sync->cardShowsActive(Mode::plaintext));
    EXPECT_TRUE(sync->readableWarning()->isVisible());
    EXPECT_EQ(sync->statusLabel()->fullText(), "Waiting for sign-in");
    save(*page, "profile-data-sync", "waiting-sign-in-cloud");
}

TEST_P(ProfileScreens, DataSyncCardsNoticeAndStatus) {
    session->setSyncEnabled(true);
    session->setCloudAccessEnabled(false);
    session->setApiToken(QStringLiteral("tok"));
    auto page = showPage(ProfileRoute::dataSync);
    auto* sync = qobject_cast<DataSyncView*>(page->pane());
    ASSERT_TRUE(sync);
    using Mode = DataSyncModel::SyncMode;
    // The encrypted mode: no active card, the notice above the list.
    EXPECT_FALSE(sync->cardShowsActive(Mode::localOnly));
    EXPECT_FALSE(sync->cardShowsActive(Mode::plaintext));
    EXPECT_TRUE(sync->encryptedNotice()->isVisible());
    EXPECT_LT(sync->encryptedNotice()->y(), sync->modeCard(Mode::localOnly)->mapTo(sync, QPoint()).y());
    EXPECT_EQ(sync->statusLabel()->fullText(), "Encrypted sync unavailable");
    EXPECT_EQ(sync->dotColor(), Theme::warning().resolved());
    save(*page, "profile-data-sync", "encrypted");

    QTest::mouseClick(sync->useCloudButton(), Qt::LeftButton);
    EXPECT_TRUE(session->syncEnabled());
    EXPECT_TRUE(session->cloudAccessEnabled());
    EXPECT_TRUE(sync->cardShowsActive(Mode::plaintext));
    EXPECT_FALSE(sync->encryptedNotice()->isVisible());
    EXPECT_TRUE(sync->readableWarning()->isVisible());
    sync->status().mirror(std::nullopt, QStringLiteral("Attachment too large: files over 25 MB are not synced"), 1, 2);
    EXPECT_EQ(sync->pendingLabel()->fullText(), "1 pending");
    EXPECT_TRUE(sync->pendingLabel()->isVisible());
    EXPECT_EQ(sync->failedLabel()->fullText(), "2 failed");
    EXPECT_EQ(sync->errorLabel()->fullText(), "Attachment too large: files over 25 MB are not synced");
    EXPECT_EQ(sync->dotColor(), Theme::danger().resolved());
    save(*page, "profile-data-sync", "cloud");

    // Synced a while ago, nothing pending: the green dot and its time.
    sync->status().mirror(Clock::now() - 300, std::nullopt, 0, 0);
    EXPECT_TRUE(sync->statusLabel()->fullText().startsWith("Synced ")) << sync->statusLabel()->fullText().toStdString();
    EXPECT_EQ(sync->dotColor(), Theme::success().resolved());
    EXPECT_FALSE(sync->errorLabel()->isVisible());
    EXPECT_TRUE(test::settledGrab(*page).save(screenshotPath("profile-data-sync", "synced")));

    QTest::mouseClick(sync->modeCard(Mode::localOnly), Qt::LeftButton);
    EXPECT_FALSE(session->syncEnabled());
    EXPECT_TRUE(sync->cardShowsActive(Mode::localOnly));
    EXPECT_FALSE(sync->readableWarning()->isVisible());
    sync->status().mirror(std::nullopt, std::nullopt, 0, 0);
    EXPECT_FALSE(sync->pendingLabel()->isVisible());
    EXPECT_FALSE(sync->errorLabel()->isVisible());
    EXPECT_EQ(sync->statusLabel()->fullText(), "Local only");
    // The status line comes straight under the cards, as in the encrypted
    // mode: the warning that went leaves no room behind.
    const QImage local = test::settledGrab(*page);
    QWidget* list = sync->modeCard(Mode::plaintext)->parentWidget();
    const int listBottom = list->mapTo(sync, QPoint(0, list->height())).y();
    const int statusTop = sync->statusLabel()->mapTo(sync, QPoint(0, 0)).y();
    EXPECT_LE(statusTop - listBottom, sync->layout()->spacing() + 4) << "a gap under the cards";
    EXPECT_TRUE(local.save(screenshotPath("profile-data-sync", "local")));
}

TEST_P(ProfileScreens, AboutWindowSpinsAndBursts) {
    const bool reduce = ReduceMotion::shared().isOn();
    ASSERT_FALSE(reduce);
    QStringList opened;
    AboutView about(std::nullopt, [&](const QUrl& url) { opened << url.toString(); });
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.size(), QSize(460, 620));
    ASSERT_TRUE(about.icon());
    const auto [lime, peach] = AboutView::glowOpacities();
    if (GetParam() == ColorScheme::dark) {
        EXPECT_DOUBLE_EQ(lime, 0.10);
        EXPECT_DOUBLE_EQ(peach, 0.08);
    } else {
        EXPECT_DOUBLE_EQ(lime, 0.40);
        EXPECT_DOUBLE_EQ(peach, 0.32);
    }
    save(about, "about", "default");
    // The column's rhythm: 32 around it, 24 between its sections, 12 inside
    // the hero. It is taller than the window and scrolls.
    QWidget* content = about.scrollArea()->widget();
    auto at = [content](QWidget* w) { return QRect(w->mapTo(content, QPoint(0, 0)), w->size()); };
    const QRect frame = at(about.icon()->parentWidget());
    EXPECT_EQ(frame.top(), 32);
    QLabel* name = nullptr;
    QLabel* builtWith = nullptr;
    QLabel* credit = nullptr;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (label->text() == "vantle")
            name = label;
        if (label->text() == "BUILT WITH")
            builtWith = label;
        if (label->text().startsWith("Made by"))
            credit = label;
    }
    ASSERT_TRUE(name && builtWith && credit);
    EXPECT_EQ(at(name).top() - frame.bottom() - 1, 12) << "hero spacing";
    QWidget* card = nullptr;
    QWidget* tagline = nullptr;
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (w->accessibleName() == "What's inside")
            card = w;
        if (auto* badge = dynamic_cast<BadgeLabel*>(w); badge && badge->text().startsWith("Tasks, notes"))
            tagline = badge->parentWidget();
    }
    ASSERT_TRUE(card && tagline);
    EXPECT_EQ(at(card).top() - at(tagline).bottom() - 1, 24) << "section spacing";
    EXPECT_EQ(at(card).left(), 32);
    EXPECT_EQ(content->width() - 1 - at(card).right(), 32);
    // The card's rows are 8 apart: the row dots down its leading edge.
    {
        const QImage shown = about.grab().toImage();
        const QRect cardShown(card->mapTo(&about, QPoint(0, 0)), card->size());
        const int x = cardShown.left() + 19;
        const QColor surface = Theme::surfaceRaised().resolved();
        QList<int> dots;
        int runStart = -1;
        for (int y = cardShown.top() + 8; y < std::min(cardShown.bottom() - 12, shown.height() - 1); ++y) {
            const bool ink = distance(shown.pixelColor(x, y), surface) > 90;
            if (ink && runStart < 0)
                runStart = y;
            if (!ink && runStart >= 0) {
                dots << (runStart + y - 1) / 2;
                runStart = -1;
            }
        }
        ASSERT_EQ(dots.size(), 5) << "the header's dot and four row dots: " << QStringList([&] {
            QStringList ys;
            for (int d : dots)
                ys << QString::number(d);
            return ys;
        }()).join(' ').toStdString();
        const int row = QFontMetrics(Fonts::system(13, QFont::DemiBold)).height() + 1 +
                        QFontMetrics(Fonts::system(11)).height();
        for (int i = 2; i < dots.size(); ++i)
            EXPECT_NEAR(dots[i] - dots[i - 1], row + 8, 1) << "row " << i;
    }
    // The last line, the credit, is reached by scrolling.
    QScrollBar* bar = about.scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    for (QLabel* label : {builtWith, credit}) {
        const QRect shown(label->mapTo(&about, QPoint(0, 0)), label->size());
        EXPECT_TRUE(about.rect().contains(shown))
            << label->text().toStdString() << " at y " << shown.y() << ".." << shown.bottom();
    }
    save(about, "about", "scrolled");
    bar->setValue(0);
    QCoreApplication::processEvents();
    // The links read in the primary style, also with no address configured.
    {
        const QImage shown = about.grab().toImage();
        for (QAbstractButton* link : about.linkButtons()) {
            SCOPED_TRACE(link->text().toStdString());
            const auto [ink, background] = inkOf(shown, link, &about);
            EXPECT_LT(distance(ink, over(Theme::textPrimary().resolved(), background)), 60)
                << ink.name().toStdString();
        }
    }
    // The lime glow tints the top-left corner behind the scrolling content.
    const QImage picture = about.grab().toImage();
    const QColor glow = picture.pixelColor(70, 70);
    const QColor plain = picture.pixelColor(10, 610);
    EXPECT_GT(glow.green() - glow.blue(), plain.green() - plain.blue())
        << glow.name().toStdString() << " " << plain.name().toStdString();

    // The icon and the burst are moved by a clock of the test's own, so the
    // picture is taken where the burst has spread and the icon faces front.
    double now = Clock::now();
    Clock::setSourceForTesting([&now] { return now; });
    const auto step = [&](double seconds) {
        now += seconds;
        spin(20); // a frame of the spin and the spray
    };
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(about.icon(), Qt::LeftButton);
    EXPECT_FALSE(about.spin()->motion().isResting());
    EXPECT_EQ(about.spray()->activeBursts(), 0);
    // The fifth click comes half a turn short of facing front.
    const auto turned = [&] { return std::fmod(about.spin()->motion().angle(), 360.0); };
    for (int i = 0; i < 200 && !(turned() > 150 && turned() < 170); ++i)
        step(0.01);
    ASSERT_TRUE(turned() > 150 && turned() < 170) << turned();
    QTest::mouseClick(about.icon(), Qt::LeftButton);
    EXPECT_EQ(about.model().iconSprayTick(), 1);
    EXPECT_EQ(about.spray()->activeBursts(), 1);
    // The burst is of stars of one colour that reads on the lime icon
    // (3:1, as icons do), not the icon's own lime.
    const double fired = now;
    {
        now = fired + 0.08;
        QImage stars(about.spray()->size(), QImage::Format_ARGB32);
        stars.fill(Qt::transparent);
        about.spray()->render(&stars, QPoint(), QRegion(), QWidget::RenderFlags());
        now = fired;
        const QColor starInk = Theme::accentText().resolved(ColorScheme::light);
        EXPECT_GE(Theme::contrastRatio(starInk, Theme::accentLime().resolved()), 3.0);
        int drawn = 0, off = 0;
        for (int y = 0; y < stars.height(); ++y) {
            for (int x = 0; x < stars.width(); ++x) {
                const QColor c = stars.pixelColor(x, y);
                if (c.alpha() < 200)
                    continue;
                ++drawn;
                off += distance(c, starInk) > 30 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 50);
        EXPECT_EQ(off, 0) << "of " << drawn << " star pixels";
    }
    // On until the icon comes round to face front again, the stars spread
    // out at their several reaches and still bright.
    double last = turned();
    for (int i = 0; i < 100 && turned() >= last; ++i) {
        last = turned();
        step(0.01);
    }
    EXPECT_LT(turned(), 20) << "facing front";
    EXPECT_EQ(about.spray()->activeBursts(), 1);
    const double progress = ParticleSpray::progressAt(now - fired);
    EXPECT_GT(progress, 0.3) << "spread";
    EXPECT_LT(progress, 0.75) << "still bright";
    spin(40);
    save(about, "about", "burst");
    Clock::setSourceForTesting({});

    // The links' labels, in order.
    QStringList labels;
    for (QAbstractButton* link : about.linkButtons())
        labels << link->text();
    EXPECT_EQ(labels, (QStringList{"Website", "Privacy", "Download", "Source \u2197"}));

    // No icon: nothing to click, the name comes first.
    AboutView bare(QPixmap{});
    EXPECT_EQ(bare.icon(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Appearances, ProfileScreens,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

namespace {

// Sets an environment variable for one scope, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

int lightness(const QColor& c) {
    return c.red() + c.green() + c.blue();
}

} // namespace

TEST(AboutLinks, OpenTheirConfiguredAddressesAndNothingWithoutOne) {
    struct Case {
        const char* name;
        const char* service;
        const char* source;
        QStringList opened; // by the links with an address, in order
    };
    const Case cases[] = {
        {"nothing configured", nullptr, nullptr, {}},
        {"service only",
         "https://vantle.example",
         nullptr,
         {"https://vantle.example/", "https://vantle.example/privacy", "https://vantle.example/download"}},
        {"service and source",
         "https://vantle.example/",
         "https://code.example/vantle",
         {"https://vantle.example/", "https://vantle.example/privacy", "https://vantle.example/download",
          "https://code.example/vantle"}},
        {"source only", nullptr, "https://code.example/vantle", {"https://code.example/vantle"}},
        {"source not over https", nullptr, "http://code.example/vantle", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment service("VANTLE_SERVICE_URL", c.service);
        ScopedEnvironment source("VANTLE_SOURCE_URL", c.source);
        QStringList opened;
        AboutView about(QPixmap{}, [&](const QUrl& url) { opened << url.toString(); });
        for (QAbstractButton* link : about.linkButtons()) {
            EXPECT_TRUE(link->isEnabled()) << link->text().toStdString();
            link->click();
        }
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(AboutWindow, TheIconCastsASoftShadowAndTheCreditIsOneLine) {
    Appearance::shared().setScheme(ColorScheme::light);
    AboutView about(std::nullopt, [](const QUrl&) {});
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    ASSERT_TRUE(about.icon());
    QCoreApplication::processEvents();
    const QImage picture = about.grab().toImage();
    const QRect icon(about.icon()->mapTo(&about, QPoint(0, 0)), about.icon()->size());
    // Just below the icon, the background is darker than beside it.
    const int y = icon.bottom() + 3;
    const QColor under = picture.pixelColor(icon.center().x(), y);
    const QColor left = picture.pixelColor(icon.left() - 40, y);
    const QColor right = picture.pixelColor(icon.right() + 40, y);
    EXPECT_LT(lightness(under) + 6, std::min(lightness(left), lightness(right)))
        << under.name().toStdString() << " between " << left.name().toStdString() << " and "
        << right.name().toStdString();

    ThemedLabel* credit = nullptr;
    for (auto* label : about.findChildren<ThemedLabel*>()) {
        if (label->text().startsWith("Made by"))
            credit = label;
    }
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->text(), "Made by the vantle team, at home on Linux.");
    EXPECT_LE(credit->height(), QFontMetrics(credit->font()).height() + credit->contentsMargins().top() +
                                    credit->contentsMargins().bottom() + 2)
        << "one line";
    Appearance::shared().setScheme(ColorScheme::dark);
}
