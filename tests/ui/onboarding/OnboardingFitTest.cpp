// Every first-run screen in the window it gets on laptop and desktop screens
// at the desktop's scales: each control whole in the window once scrolled to,
// at no less than its own minimum size, and neither the screen label nor the
// step footer over it.
#include "OnboardingTestSupport.h"

#include "support/QtPrinters.h"
#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/onboarding/OnboardingLaneFooter.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/OnboardingWidgets.h"
#include "ui/shell/AuthLoadingView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vantle;
using namespace vantle::test;
using Screen = OnboardingFlow::Screen;

namespace {

struct WindowSize {
    const char* what;
    // The main window's inside, in logical pixels: the screen's free area
    // at that scale less openbox's frame (1, 1, 20 and 5 device pixels, each
    // rounded up), at most the designed 1400 × 820.
    QSize client;
};

const WindowSize kSizes[] = {
    {"1280x800 at 1", {1278, 775}},  {"1280x800 at 1.25", {1021, 619}}, {"1280x800 at 1.5", {850, 514}},
    {"1280x800 at 2", {638, 387}},   {"1366x768 at 1", {1364, 743}},    {"1366x768 at 1.25", {1090, 593}},
    {"1366x768 at 1.5", {908, 493}}, {"1366x768 at 2", {681, 371}},     {"1920x1080 at 1", {1400, 820}},
    {"1920x1080 at 1.25", {1400, 820}}, {"1920x1080 at 1.5", {1277, 701}}, {"1920x1080 at 2", {958, 527}},
};

class OnboardingFit : public OnboardingFixture {
protected:
    void SetUp() override {
        OnboardingFixture::SetUp();
        Fonts::installApplicationFont();
        Appearance::shared().setScheme(ColorScheme::dark);
    }

    // The controls of `screen` shown now: its buttons and its texts.
    static QList<QWidget*> controls(QWidget* screen) {
        QList<QWidget*> found;
        for (QWidget* child : screen->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(screen))
                continue;
            const auto* label = qobject_cast<QLabel*>(child);
            if (qobject_cast<QAbstractButton*>(child) ||
                (label && (!label->text().isEmpty() || !label->pixmap().isNull())))
                found << child;
        }
        return found;
    }

    // What is wrong with `control` in `view`, empty when nothing is.
    static QString fault(OnboardingView& view, QWidget* control) {
        const QString name = QString::fromLatin1(control->metaObject()->className()) + " \"" +
                             (control->accessibleName().isEmpty() ? control->objectName() : control->accessibleName()) +
                             "\"";
        const QSize minimum = control->minimumSizeHint();
        const auto* label = qobject_cast<QLabel*>(control);
        const int neededHeight = label && label->wordWrap() ? label->heightForWidth(control->width())
                                                            : minimum.height();
        if (control->width() < minimum.width() || control->height() < neededHeight)
            return name + QStringLiteral(" squeezed to %1x%2").arg(control->width()).arg(control->height());
        view.bringIntoSight(control);
        const QRect placed(control->mapTo(&view, QPoint(0, 0)), control->size());
        QWidget* viewport = view.screenArea()->viewport();
        const QRect shown(viewport->mapTo(&view, QPoint(0, 0)), viewport->size());
        if (!shown.contains(placed) || !view.rect().contains(placed))
            return name + " cut by the window's edge";
        const QWidget* actions = onboarding::actionsOf(view.currentScreen());
        if (actions && actions != control && !actions->isAncestorOf(control) &&
            placed.intersects(QRect(actions->mapTo(&view, QPoint(0, 0)), actions->size())))
            return name + " under the screen's actions";
        if (placed.intersects(view.screenLabel()->geometry()))
            return name + " under the screen label";
        if (placed.intersects(view.footer()->geometry()))
            return name + " under the step footer";
        return {};
    }

    // The screen's actions whole in the view, wherever it is scrolled.
    static void expectActionsWhole(OnboardingView& view, const std::string& when) {
        const QWidget* actions = onboarding::actionsOf(view.currentScreen());
        if (!actions)
            return;
        QWidget* viewport = view.screenArea()->viewport();
        const QRect shown(viewport->mapTo(&view, QPoint(0, 0)), viewport->size());
        for (QWidget* button : actions->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(actions))
                continue;
            const QRect placed(button->mapTo(&view, QPoint(0, 0)), button->size());
            EXPECT_TRUE(shown.contains(placed))
                << when << ": " << button->accessibleName().toStdString() << " lies at y " << placed.top()
                << " to " << placed.bottom() << ", the view shows " << shown.top() << " to " << shown.bottom();
        }
    }

    // Every control of the screen on show, once its slide has settled.
    void expectFits(OnboardingView& view, const char* screen) {
        ASSERT_TRUE(waitUntil([&] { return !view.isTransitioning(); }));
        ASSERT_TRUE(view.currentScreen());
        // As it opens, at the top and at the end of its scroll.
        QScrollBar* bar = view.screenArea()->verticalScrollBar();
        expectActionsWhole(view, std::string(screen) + " as it opens");
        for (const int at : {bar->minimum(), bar->maximum()}) {
            bar->setValue(at);
            expectActionsWhole(view, std::string(screen) + " scrolled to " + std::to_string(at));
        }
        const QList<QWidget*> shown = controls(view.currentScreen());
        EXPECT_GE(shown.size(), 2) << screen;
        for (QWidget* control : shown) {
            const QString problem = fault(view, control);
            EXPECT_TRUE(problem.isEmpty()) << screen << ": " << problem.toStdString();
        }
    }
};

TEST_F(OnboardingFit, EveryScreenFitsTheWindowItGets) {
    QMenuBar menus;
    for (const char* title : {"vantle", "File", "Edit", "View"})
        menus.addMenu(QString::fromLatin1(title));
    const int menuHeight = menus.sizeHint().height();

    for (const WindowSize& size : kSizes) {
        SCOPED_TRACE(size.what);
        OnboardingView view(*session, *store, services(), [](QWidget* parent, std::function<void()> cancel) {
            return new AuthLoadingView(std::move(cancel), parent);
        });
        view.resize(size.client - QSize(0, menuHeight));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        OnboardingState& state = view.state();

        expectFits(view, "welcome");
        state.getStarted();
        expectFits(view, "agent tool");
        if (QString::fromLatin1(size.what) == QLatin1String("1366x768 at 2")) {
            // Scrolled to its top: the actions stay whole over the tiles.
            view.screenArea()->verticalScrollBar()->setValue(0);
            const QString dir =
                qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
            QDir().mkpath(dir);
            EXPECT_TRUE(view.grab().save(dir + QStringLiteral("onboarding-agent-tools-small-screen-dark.png")));
        }
        state.skipAgentTools();
        expectFits(view, "shortcuts");
        delays.advance(OnboardingState::kReadinessWaitMs);
        state.continueFromShortcuts();
        ASSERT_EQ(state.flow().screen(), Screen::signIn);
        expectFits(view, "sign-in");
    }
}

// Where the screen scrolls, the control that has the keys is in sight: the
// one a new screen hands them to, and each one Tab reaches.
TEST_F(OnboardingFit, TheControlWithTheKeysIsScrolledIntoSight) {
    for (const WindowSize& size : kSizes) {
        if (size.client.height() > 600)
            continue;
        SCOPED_TRACE(size.what);
        OnboardingView view(*session, *store, services(), [](QWidget* parent, std::function<void()> cancel) {
            return new AuthLoadingView(std::move(cancel), parent);
        });
        view.resize(size.client);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        OnboardingState& state = view.state();
        const auto expectInSight = [&](const char* what) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused && view.currentScreen()->isAncestorOf(focused)) << what;
            QWidget* viewport = view.screenArea()->viewport();
            // With its focus ring, 2 px wide past a 1.5 px gap: 4 whole
            // pixels round the control.
            const QRect placed =
                QRect(focused->mapTo(viewport, QPoint(0, 0)), focused->size()).adjusted(-4, -4, 4, 4);
            EXPECT_TRUE(viewport->rect().contains(placed))
                << what << ": " << focused->accessibleName().toStdString() << " lies at y " << placed.top()
                << " to " << placed.bottom() << ", the view shows 0 to " << viewport->height() - 1
                << ", scrolled " << view.screenArea()->verticalScrollBar()->value() << " of "
                << view.screenArea()->verticalScrollBar()->maximum();
            // Skip below a focused Continue as much as Continue.
            expectActionsWhole(view, what);
        };
        const auto handedOn = [&](const char* what) {
            ASSERT_TRUE(waitUntil([&] {
                QWidget* focused = QApplication::focusWidget();
                return !view.isTransitioning() && focused && view.currentScreen()->isAncestorOf(focused);
            })) << what;
            spin(300);
            expectInSight(what);
            // Each stop Tab reaches, round the screen.
            for (int tab = 0; tab < 4; ++tab) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                spin(300); // what a relayout after the move would undo
                expectInSight(what);
            }
        };
        // The keys in use, as after the Return that moves each screen on.
        ASSERT_TRUE(waitUntil([] { return QApplication::focusWidget() != nullptr; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        state.getStarted();
        handedOn("agent tool");
        state.skipAgentTools();
        delays.advance(OnboardingState::kReadinessWaitMs);
        handedOn("shortcuts");
    }
}

} // namespace
