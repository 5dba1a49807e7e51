// The focus ring as the keyboard user sees it: each control is reached with
// the keys on its real screen inside the main window, and the window's own
// picture of it must show the ring (expectFocusRing).
#include "ShellFixture.h"
#include "support/SettledGrab.h"

#include "agents/HarnessDefinition.h"
#include "support/FocusRingCheck.h"
#include "support/TestUtil.h"
#include "ui/agents/HarnessDetailContent.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/CardListView.h"
#include "ui/board/CardView.h"
#include "ui/board/ColumnView.h"
#include "ui/board/DueDateButton.h"
#include "ui/components/AppearancePreference.h"
#include "ui/components/InteractiveButton.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/profile/ProfileNavigationModel.h"
#include "ui/profile/ProfileRowButton.h"
#include "ui/profile/ProfileView.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/SettingsWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <cmath>
#include <functional>
#include <vector>

using namespace vantle;
using namespace vantle::test;

namespace {

// The visible control named `label` (its text or accessible name).
QWidget* control(QWidget* window, const QString& label) {
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() &&
            (button->text().remove(u'&') == label || button->accessibleName() == label))
            return button;
    }
    return nullptr;
}

// The band round a control where a ring drawn outside it lies.
const int kRingBand = int(std::ceil(Theme::kFocusRingWidth + Theme::kFocusRingGapWidth));

class FocusRing : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        commands = std::make_unique<MenuCommands>(*context, MenuCommands::Hooks{});
    }
    void TearDown() override {
        settings.reset();
        window.reset();
        Appearance::shared().setScheme(ColorScheme::dark);
    }

    void showMain(bool onboarded) {
        session->setOnboardingCompleted(onboarded);
        window = std::make_unique<MainWindow>(*context, *commands, false);
        window->resize(1280, 820);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The screens' entrance animations end.
        spin(1200);
    }
    OnboardingView* onboarding() const { return qobject_cast<OnboardingView*>(window->centralWidget()); }

    // The first run's screens, reached as their state moves on.
    void toToolDetail() {
        onboarding()->state().getStarted();
        spin(800);
        onboarding()->state().openHarnessDetail(HarnessDefinition::all().first());
        spin(800);
        // The agent tool found, its adapter not.
        if (onboarding()->detailContent())
            onboarding()->detailContent()->setStatus(HarnessStatus::adapterMissing(QStringLiteral("/usr/bin/true")));
    }
    void toShortcuts() {
        onboarding()->state().getStarted();
        onboarding()->state().skipAgentTools();
        spin(2500);
    }
    void toSignIn() {
        toShortcuts();
        onboarding()->state().continueFromShortcuts();
    }
    // The board with its first plain card open in the inspector; that card's id.
    QString openFirstCard() {
        state->pick(AppSection::board);
        spin(600);
        QString id;
        for (auto* tile : window->findChildren<CardView*>()) {
            if (tile->isVisible() && tile->look() == CardTileLook::normal) {
                id = tile->card().id;
                break;
            }
        }
        store->setSelectedCardId(id);
        return id;
    }

    struct Screen {
        const char* screen;
        bool onboarded;
        std::function<void()> go;
    };
    // Tabs through each screen, from a new main window, round to its first stop.
    void expectEveryTabStopShowsTheFocus(const std::vector<Screen>& screens) {
        for (const auto& s : screens) {
            SCOPED_TRACE(s.screen);
            window.reset();
            showMain(s.onboarded);
            ASSERT_FALSE(HasFatalFailure());
            s.go();
            spin(1200);
            // Each stop's picture with the focus, against the same area once the
            // next Tab has taken the focus on.
            QList<QPointer<QWidget>> stops;
            QImage focusedPicture;
            QSize ringed; // what the stop's ring goes round: it, or a list's current row
            for (int i = 0; i < 80; ++i) {
                QWidget* focused = QApplication::focusWidget();
                // A multi-line text takes Tab as text; Ctrl+Tab leaves it.
                const auto* multiLine = qobject_cast<QTextEdit*>(focused);
                QTest::keyClick(focused ? focused : window.get(), Qt::Key_Tab,
                                multiLine && !multiLine->isReadOnly() && !multiLine->tabChangesFocus()
                                    ? Qt::ControlModifier
                                    : Qt::NoModifier);
                spin(120);
                const QPointer<QWidget> now = QApplication::focusWidget();
                ASSERT_TRUE(now) << "Tab left nothing focused";
                // No container is a stop: its ring would frame a whole area
                // and say nothing a control does not.
                const QAccessible::Role role = QAccessible::queryAccessibleInterface(now)->role();
                EXPECT_FALSE(qobject_cast<QScrollArea*>(now.data()) || role == QAccessible::Pane ||
                             role == QAccessible::Grouping)
                    << "a container stop: " << now->metaObject()->className() << " \""
                    << now->accessibleName().toStdString() << "\"";
                const QPointer<QWidget> last = stops.isEmpty() ? nullptr : stops.last();
                // A text shows its focus with the caret, which blinks.
                const bool text = qobject_cast<QTextEdit*>(last) || qobject_cast<QLineEdit*>(last) ||
                                  qobject_cast<QPlainTextEdit*>(last);
                if (last && now != last && !text) {
                    const QImage after = seenAround(last, kRingBand);
                    ASSERT_EQ(after.size(), focusedPicture.size());
                    const int changed = pixelsThatDiffer(focusedPicture, after);
                    EXPECT_GE(changed, 2 * (ringed.width() + ringed.height()))
                        << last->metaObject()->className() << " \"" << last->accessibleName().toStdString()
                        << "\" shows no focus";
                }
                if (now == last || (stops.size() > 1 && now == stops.first()))
                    break;
                stops.append(now);
                focusedPicture = seenAround(now, kRingBand);
                ringed = now->size();
                const auto* list = qobject_cast<QAbstractItemView*>(now.data());
                if (list && list->currentIndex().isValid())
                    ringed = list->visualRect(list->currentIndex()).intersected(list->viewport()->rect()).size();
            }
            EXPECT_GE(stops.size(), 1);
        }
    }

    // Tab, as a user would, until `target` has the focus.
    static bool tabTo(QWidget* target) {
        // At least once: the focus may have come with the window.
        for (int i = 0; i < 60; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : target->window(), Qt::Key_Tab);
            QApplication::processEvents();
            if (target->hasFocus())
                return true;
        }
        return false;
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SettingsWindow> settings;
    QString openedCard;
};

} // namespace

// One row per control; each starts from a new main window, in both
// appearances.
TEST_F(FocusRing, EveryControlReachedByKeysDrawsTheThemeRing) {
    enum class How { tab, escapeFromInspector };
    const struct Row {
        const char* what;
        bool onboarded;
        std::function<void()> go; // to the screen
        std::function<QWidget*()> find;
        How how;
    } rows[] = {
        {"get started", false, [] {}, [this] { return control(window.get(), "Get started"); }, How::tab},
        {"agent tools skip", false, [this] { onboarding()->state().getStarted(); },
         [this] { return control(window.get(), "Skip"); }, How::tab},
        {"install adapter", false,
         [this] { toToolDetail(); },
         [this] { return control(window.get(), "Install adapter"); }, How::tab},
        {"shortcuts continue", false,
         [this] { toShortcuts(); },
         [this] { return control(window.get(), "Continue"); }, How::tab},
        {"sign in with browser", false,
         [this] { toSignIn(); },
         [this] { return control(window.get(), "Sign in with browser"); }, How::tab},
        {"skip for now", false,
         [this] { toSignIn(); },
         [this] { return control(window.get(), "Skip for now"); }, How::tab},
        {"profile row", true, [this] { state->openProfile(AppShellState::ProfileRoute::overview); },
         [this]() -> QWidget* {
             for (auto* row : window->findChildren<ProfileRowButton*>()) {
                 if (row->isVisible())
                     return row;
             }
             return nullptr;
         },
         How::tab},
        {"tile after escape", true,
         [this] {
             openedCard = openFirstCard();
             spin(600);
         },
         [this]() -> QWidget* {
             for (auto* list : window->findChildren<CardListView*>()) {
                 if (CardView* tile = list->tileFor(openedCard))
                     return tile;
             }
             return nullptr;
         },
         How::escapeFromInspector},
    };
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        for (const Row& row : rows) {
            const std::string what = row.what;
            SCOPED_TRACE(what + (scheme == ColorScheme::dark ? " dark" : " light"));
            window.reset();
            showMain(row.onboarded);
            ASSERT_FALSE(HasFatalFailure());
            row.go();
            spin(1200);
            QWidget* target = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (target = row.find()) != nullptr; }, 5000)) << what;
            if (row.how == How::tab) {
                ASSERT_TRUE(tabTo(target)) << what << ": Tab never reaches it";
            } else {
                auto* inspector = window->findChild<CardDetailInspector*>();
                ASSERT_TRUE(inspector) << what;
                inspector->setFocus(Qt::TabFocusReason);
                QTest::keyClick(inspector, Qt::Key_Escape);
                ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }, 3000))
                    << what << ": focus not given back";
            }
            expectFocusRing(target, QString::fromStdString(what));
        }
    }
}

// Every Tab stop of these screens shows where the focus is: the window's
// picture of a stop changes when the next Tab takes the focus on, round the
// stop or, in a list, round its current row.
TEST_F(FocusRing, EveryTabStopOfTheseScreensShowsTheFocus) {
    expectEveryTabStopShowsTheFocus({
        {"welcome", false, [] {}},
        {"agent tools", false, [this] { onboarding()->state().getStarted(); }},
        {"tool detail", false,
         [this] { toToolDetail(); }},
        {"sign in", false,
         [this] { toSignIn(); }},
        {"profile", true, [this] { state->openProfile(AppShellState::ProfileRoute::overview); }},
        {"board", true, [this] { state->pick(AppSection::board); }},
        {"files", true, [this] { state->pick(AppSection::files); }},
        {"inspector", true,
         [this] {
             openFirstCard();
             spin(800);
             if (auto* inspector = window->findChild<CardDetailInspector*>())
                 inspector->setFocus(Qt::TabFocusReason);
         }},
    });
}

// The same for the settings, on the profile's own screens and in their
// window; a suite of its own, so it runs beside the one above.
using SettingsFocusRing = FocusRing;
TEST_F(SettingsFocusRing, EveryTabStopShowsTheFocus) {
    expectEveryTabStopShowsTheFocus({
        {"profile updates", true,
         [this] {
             state->openProfile(AppShellState::ProfileRoute::overview);
             spin(800);
             if (auto* profile = window->findChild<ProfileView*>())
                 profile->navigation().setRoute(ProfileRoute::updates);
         }},
        {"settings window", true,
         [this] {
             settings = std::make_unique<SettingsWindow>(updater->updater(), defaults);
             settings->show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get()));
             settings->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(settings.get()));
         }},
    });
}

// The profile opens from the avatar with the keys on its first control,
// and comes back from a screen of its own with them on the row they left
// (by the mouse, on the first control), never on the page: the page's
// ring would frame the whole 900 by 760 page. By the mouse the control
// shows no ring; by the keys it does.
TEST_F(FocusRing, TheProfileGivesTheKeysToItsFirstControl) {
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        Appearance::shared().setScheme(scheme);
        window.reset();
        state->openBoard();
        showMain(true);
        ASSERT_FALSE(HasFatalFailure());
        auto* shell = window->findChild<AppShellView*>();
        ASSERT_TRUE(shell);
        const QColor ring = Theme::focusRing().resolved();
        // Ring-coloured pixels in the page's outer band.
        auto framed = [&](QWidget* page) {
            const QImage seen = seenInWindow(page);
            int count = 0;
            for (int y = 0; y < seen.height(); ++y) {
                for (int x = 0; x < seen.width(); ++x) {
                    if (x > 3 && y > 3 && x < seen.width() - 4 && y < seen.height() - 4)
                        continue;
                    const QColor c = seen.pixelColor(x, y);
                    if (std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                            std::abs(c.blue() - ring.blue()) < 60)
                        ++count;
                }
            }
            return count;
        };
        auto shownProfile = [&]() -> ProfileView* {
            for (auto* page : window->findChildren<ProfileView*>()) {
                if (page->isVisible())
                    return page;
            }
            return nullptr;
        };
        // Each step's picture, kept in `seenOut`; a step that comes back to
        // a state already pictured (`sameAs`) must look just as it did then.
        auto check = [&](const char* step, bool byKeys, bool onBack, QImage* seenOut = nullptr,
                         const QImage* sameAs = nullptr) {
            SCOPED_TRACE(step);
            spin(600);
            ProfileView* profile = shownProfile();
            ASSERT_TRUE(profile);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused);
            EXPECT_TRUE(profile->isAncestorOf(focused)) << focused->metaObject()->className();
            EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focused)) << "the page itself has the keys";
            if (onBack) {
                EXPECT_EQ(focused, profile->backButton());
            }
            else
                EXPECT_TRUE(qobject_cast<QAbstractButton*>(focused)) << focused->metaObject()->className();
            EXPECT_LT(framed(profile), 40) << "ring colour round the page";
            if (auto* button = qobject_cast<InteractiveButton*>(focused)) {
                EXPECT_EQ(button->hasKeyboardFocus(), byKeys);
            }
            const QImage seen = test::settledGrab(*window);
            if (sameAs) {
                EXPECT_EQ(seen, *sameAs) << "the overview looks otherwise when come back to";
            }
            // Kept to look at unless it is a picture already kept.
            if (!sameAs || seen != *sameAs) {
                EXPECT_TRUE(seen.save(screenshotPath("profile-focus", QString::fromLatin1(step).replace(u' ', u'-'))));
            }
            if (seenOut)
                *seenOut = seen;
        };
        auto row = [&](const QString& title) -> QWidget* {
            for (auto* button : window->findChildren<ProfileRowButton*>()) {
                if (button->isVisible() && button->accessibleName().startsWith(title))
                    return button;
            }
            return nullptr;
        };

        // By the mouse, from a board that had the keys.
        if (auto* tile = window->findChild<CardView*>())
            tile->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(shell->profileButton(), Qt::LeftButton);
        QImage clicked;
        check("avatar clicked", false, false, &clicked);
        QWidget* capture = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (capture = row("Capture")) != nullptr; }));
        QTest::mouseClick(capture, Qt::LeftButton);
        check("row clicked", false, true);
        QTest::mouseClick(shownProfile()->backButton(), Qt::LeftButton);
        check("back clicked", false, false, nullptr, &clicked);

        // By the keys.
        state->openBoard();
        spin(600);
        ASSERT_TRUE(tabTo(shell->profileButton()));
        QTest::keyClick(shell->profileButton(), Qt::Key_Space);
        check("avatar by keys", true, false);
        ASSERT_TRUE(waitUntil([&] { return (capture = row("Capture")) != nullptr; }));
        ASSERT_TRUE(tabTo(capture));
        QTest::keyClick(capture, Qt::Key_Space);
        check("row by keys", true, true);
        // Back by keys returns them, ringed, to the row they left from.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        check("back by keys", true, false);
        EXPECT_EQ(QApplication::focusWidget(), row("Capture"));
    }
}

// A small text button, whose label reaches its edges, gets its ring from
// outside: its own picture is the same with and without the focus, so no
// letter is crossed, and the ring shows round it.
TEST_F(FocusRing, SmallTextButtonsKeepTheRingOffTheirLetters) {
    const struct Row {
        const char* what;
        bool onboarded;
        std::function<void()> go;
        std::function<QWidget*()> find;
    } rows[] = {
        {"agent tools skip", false, [this] { onboarding()->state().getStarted(); },
         [this] { return control(window.get(), "Skip"); }},
        {"column title", true, [this] { state->pick(AppSection::board); },
         [this]() -> QWidget* {
             for (auto* column : window->findChildren<ColumnView*>()) {
                 if (column->isVisible() && column->titleButton()->accessibleName() == "Rename In Progress")
                     return column->titleButton();
             }
             return nullptr;
         }},
        {"long column title", true,
         [this] {
             state->pick(AppSection::board);
             if (const auto column = store->firstStandardColumn())
                 store->renameColumn(column->id, QStringLiteral("Waiting on the design review and legal sign-off"));
         },
         [this]() -> QWidget* {
             for (auto* column : window->findChildren<ColumnView*>()) {
                 if (column->isVisible() && column->titleButton()->accessibleName().startsWith("Rename Waiting"))
                     return column->titleButton();
             }
             return nullptr;
         }},
        {"remove due date", true,
         [this] {
             const QString id = openFirstCard();
             store->updateCard(id, [](Card& card) { card.dueDate = QStringLiteral("2030-01-15"); });
             spin(800);
             if (auto* inspector = window->findChild<CardDetailInspector*>())
                 inspector->dueDateButton()->openPicker();
         },
         [this]() -> QWidget* {
             auto* inspector = window->findChild<CardDetailInspector*>();
             return inspector ? inspector->dueDateButton()->removeButton() : nullptr;
         }},
    };
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        for (const Row& row : rows) {
            const std::string what = row.what;
            SCOPED_TRACE(what + (scheme == ColorScheme::dark ? " dark" : " light"));
            window.reset();
            state->openBoard();
            showMain(row.onboarded);
            ASSERT_FALSE(HasFatalFailure());
            row.go();
            spin(1200);
            QWidget* target = nullptr;
            ASSERT_TRUE(
                waitUntil([&] { return (target = row.find()) != nullptr && target->isVisible(); }, 5000));
            target->window()->activateWindow();
            spin(100);
            target->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }));
            spin(300);
            const QImage focused = seenInWindow(target);
            target->clearFocus();
            spin(300);
            EXPECT_EQ(pixelsThatDiffer(focused, seenInWindow(target)), 0)
                << what << ": the ring crosses the label";
            target->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }));
            expectFocusRing(target, QString::fromStdString(what));
        }
    }
}

// The theme is picked in the settings by the keys alone: Tab reaches the
// chosen segment, which shows its ring; the arrows move between segments
// and Space picks one, which switches the appearance at once.
TEST_F(FocusRing, TheThemeIsPickedInTheSettingsByKeys) {
    Appearance::shared().setScheme(ColorScheme::dark);
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QAbstractButton* dark = settings.appearanceButton(AppearancePreference::dark);
    QAbstractButton* light = settings.appearanceButton(AppearancePreference::light);
    ASSERT_TRUE(dark->isChecked());
    ASSERT_TRUE(tabTo(dark));
    expectFocusRing(dark, "settings theme");
    ASSERT_TRUE(tabTo(dark));
    QTest::keyClick(dark, Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return light->hasFocus(); })) << "Left did not reach Light";
    QTest::keyClick(light, Qt::Key_Space);
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::light);
    EXPECT_EQ(defaults.string("appearancePreference"), "light");
    expectFocusRing(light, "settings theme");
    ASSERT_TRUE(tabTo(light));
    QTest::keyClick(light, Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::dark);
}
