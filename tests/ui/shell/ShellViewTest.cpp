// The main window's shell, the settings window and the tray menu on screen
// (offscreen), with screenshots in both appearances.
#include "ShellFixture.h"

#include "platform/Updater.h"
#include "support/SettledGrab.h"
#include "support/TestUtil.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/board/BoardView.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/DecisionsView.h"
#include "ui/board/ScanMeetingsButton.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/SectionPickerView.h"
#include "ui/components/StyledButton.h"
#include "ui/components/ToastOverlay.h"
#include "ui/effects/BlurFadeEffect.h"
#include "ui/components/VantleSpinner.h"
#include "ui/profile/ProfileView.h"
#include "ui/profile/UpdatesSettingsView.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/AuthLoadingView.h"
#include "ui/shell/FilesSection.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarMenu.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/ProfileAvatar.h"
#include "ui/shell/SettingsWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <cmath>

using namespace vantle;
using namespace vantle::test;

namespace {

class ShellView : public ShellFixture, public ::testing::WithParamInterface<ColorScheme> {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Appearance::shared().setScheme(GetParam());
    }
    // The section a view belongs to, by the screen's type.
    static QString titleOf(QWidget* view) {
        if (qobject_cast<BoardView*>(view))
            return QStringLiteral("Board");
        if (qobject_cast<FilesSection*>(view))
            return QStringLiteral("Files");
        if (qobject_cast<DecisionsView*>(view))
            return QStringLiteral("Decisions");
        if (qobject_cast<ProfileView*>(view))
            return QStringLiteral("Profile");
        return {};
    }
};

} // namespace

TEST_P(ShellView, EverySectionAndTheProfileWithScreenshots) {
    auto window = showMainWindow({1400, 820});
    AppShellView* shell = window->shell();
    ASSERT_TRUE(shell);
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->minimumSize(), QSize(1100, 700));

    EXPECT_EQ(titleOf(shell->currentContent()), "Board");
    QWidget* board = shell->currentContent();
    save(*window, "main", "board");

    // A click on the Files item of the picker shows the files screen.
    // Both segments get their whole width: no label is cut.
    SectionPickerView* picker = shell->tabs();
    for (AppSection section : {AppSection::board, AppSection::files}) {
        SectionPickerSegment* segment = picker->segment(AppShellView::pickerSection(section));
        ASSERT_TRUE(segment);
        EXPECT_GE(segment->width(), segment->sizeHint().width());
        EXPECT_TRUE(picker->rect().contains(segment->geometry())) << segment->text().toStdString();
    }
    EXPECT_GE(picker->width(), picker->sizeHint().width());
    EXPECT_TRUE(picker->segment(AppShellView::pickerSection(AppSection::board))->isActive());
    QTest::mouseClick(picker->segment(AppShellView::pickerSection(AppSection::files)), Qt::LeftButton);
    SectionPickerSegment* files = picker->segment(AppShellView::pickerSection(AppSection::files));
    EXPECT_TRUE(files->isActive());
    // The bolder label of the selected segment is wider: the bar makes room.
    EXPECT_TRUE(waitUntil([&] { return picker->width() >= picker->sizeHint().width(); }))
        << picker->width() << " < " << picker->sizeHint().width();
    EXPECT_TRUE(picker->rect().contains(files->geometry()));
    EXPECT_GE(files->width(), files->sizeHint().width());
    QTest::qWait(300); // the segments' 0.15 s change, before the picture
    EXPECT_EQ(titleOf(shell->currentContent()), "Files");
    EXPECT_EQ(store->activeSection(), AppSection::files);
    save(*window, "main", "files");

    // The profile opened from a section leaves that section's segment
    // current: the picker still reads the section the profile covers.
    QTest::mouseClick(shell->profileButton(), Qt::LeftButton);
    EXPECT_EQ(titleOf(shell->currentContent()), "Profile");
    EXPECT_TRUE(files->isActive());
    QCoreApplication::processEvents(); // the page lays itself out
    QTest::qWait(300);
    // Between the first run's pulse beats, so the picture shows it at rest.
    EXPECT_TRUE(waitUntil([&] { return files->pulseLook().opacity == 1.0 && files->pulseLook().scale == 1.0; }));
    {
        const QImage shown = picker->grab().toImage();
        SectionPickerSegment* boardSegment = picker->segment(AppShellView::pickerSection(AppSection::board));
        const QPoint inBoard = boardSegment->geometry().topLeft() + QPoint(4, boardSegment->height() / 2);
        const QPoint inFiles = files->geometry().topLeft() + QPoint(4, files->height() / 2);
        const QColor fill = shown.pixelColor(inFiles), surface = Theme::surface().resolved();
        EXPECT_LE(std::abs(fill.red() - surface.red()) + std::abs(fill.green() - surface.green()) +
                      std::abs(fill.blue() - surface.blue()),
                  3)
            << fill.name().toStdString() << " is not the raised surface " << surface.name().toStdString();
        EXPECT_NE(shown.pixelColor(inFiles), shown.pixelColor(inBoard));
    }
    save(*window, "main", "profile");

    state->pick(AppSection::decisions);
    EXPECT_EQ(titleOf(shell->currentContent()), "Decisions");
    // Decisions has no segment: neither reads as chosen once the 0.15 s
    // change has run.
    for (AppSection section : {AppSection::board, AppSection::files})
        EXPECT_FALSE(picker->segment(AppShellView::pickerSection(section))->isActive());
    QTest::qWait(300);
    {
        const QImage shown = picker->grab().toImage();
        SectionPickerSegment* boardSegment = picker->segment(AppShellView::pickerSection(AppSection::board));
        const QPoint inBoard = boardSegment->geometry().topLeft() + QPoint(4, boardSegment->height() / 2);
        const QPoint inFiles = files->geometry().topLeft() + QPoint(4, files->height() / 2);
        EXPECT_EQ(shown.pixelColor(inFiles), shown.pixelColor(inBoard));
    }
    save(*window, "main", "decisions");

    // Over the decisions, which have no segment, none is current.
    QTest::mouseClick(shell->profileButton(), Qt::LeftButton);
    EXPECT_EQ(titleOf(shell->currentContent()), "Profile");
    for (AppSection section : {AppSection::board, AppSection::files})
        EXPECT_FALSE(picker->segment(AppShellView::pickerSection(section))->isActive());

    // Each screen is made once and kept.
    state->pick(AppSection::board);
    EXPECT_EQ(shell->currentContent(), board);
    EXPECT_EQ(shell->profileButton()->accessibleName(), "Sign in");
    EXPECT_EQ(shell->tabs()->accessibleName(), "Navigation");

    // A toast over the board, at the foot of the window, once it has come in.
    auto* toasts = window->findChild<ToastOverlay*>();
    ASSERT_TRUE(toasts);
    const QImage before = test::settledGrab(*window);
    store->showToast(QStringLiteral("No new tasks found"), ToastMessage::ToastType::info);
    ASSERT_TRUE(waitUntil([&] {
        return toasts->currentView() && toasts->currentView()->transition()->progress() >= 0.999;
    }));
    const QImage withToast = test::settledGrab(*window);
    EXPECT_NE(withToast, before);
    const QRect capsule(toasts->currentView()->mapTo(window.get(), QPoint(0, 0)), toasts->currentView()->size());
    EXPECT_TRUE(window->rect().contains(capsule.center()));
    EXPECT_GT(capsule.center().y(), window->height() / 2) << "at the foot";
    // No key was pressed: the section change that hid the focused control
    // handed the focus on, which draws no ring.
    for (auto* control : window->findChildren<InteractiveButton*>())
        EXPECT_FALSE(control->hasKeyboardFocus()) << control->accessibleName().toStdString();
    EXPECT_TRUE(withToast.save(screenshotPath("main", "toast")));
}

TEST_P(ShellView, ScanButtonSitsInTheTopBarOnlyOverTheBoard) {
    auto window = showMainWindow({1400, 820});
    AppShellView* shell = window->shell();
    auto* scan = qobject_cast<ScanMeetingsButton*>(shell->scanButton());
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->isVisible());
    // Just before the profile button, at the right end of the bar.
    EXPECT_LT(scan->geometry().right(), shell->profileButton()->geometry().left());
    EXPECT_GT(scan->geometry().left(), shell->tabs()->geometry().right());
    EXPECT_EQ(scan->captionLabel()->text(), "Connect Granola");

    state->pick(AppSection::files);
    EXPECT_FALSE(scan->isVisible());
    state->pick(AppSection::board);
    EXPECT_TRUE(scan->isVisible());

    // Not connected: the click opens the profile on its Granola screen and
    // clears the selection; no scan starts.
    store->setSelectedCardId(someCardId());
    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_TRUE(state->showProfile());
    EXPECT_EQ(state->pendingProfileRoute(), AppShellState::ProfileRoute::granola);
    EXPECT_FALSE(store->selectedCardId());
    EXPECT_FALSE(store->isScanningGranola());
    EXPECT_FALSE(scan->isVisible());
}

TEST_P(ShellView, InspectorBesideFrom1000AndOverBelow) {
    const QString card = someCardId();
    ASSERT_FALSE(card.isEmpty());
    for (const int width : {999, 1000}) {
        SCOPED_TRACE(width);
        AppShellView shell(*context);
        shell.resize(width, 700);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        store->setSelectedCardId(card);
        QCoreApplication::processEvents();
        ASSERT_TRUE(shell.inspector());
        // In place once it has moved in from the trailing edge.
        ASSERT_TRUE(waitUntil([&] { return shell.inspectorProgress() == 1.0; }, 3000));
        EXPECT_EQ(shell.detailArea()->width(), width);
        if (width == 1000) {
            EXPECT_TRUE(shell.isInspectorInline());
            EXPECT_EQ(shell.inspector()->geometry(), QRect(1000 - 440, 0, 440, shell.detailArea()->height()));
            EXPECT_EQ(shell.currentContent()->parentWidget()->width(), 1000 - 440);
            save(shell, "main", "inspector-inline");
            // A click on free section content closes the inline inspector.
            QTest::mouseClick(shell.currentContent(), Qt::LeftButton, {}, QPoint(20, 20));
            EXPECT_FALSE(store->selectedCardId());
        } else {
            EXPECT_FALSE(shell.isInspectorInline());
            EXPECT_EQ(shell.inspector()->geometry(), shell.detailArea()->rect());
            save(shell, "main", "inspector-covering");
            // The covering inspector takes the click; the selection stays.
            QTest::mouseClick(shell.inspector(), Qt::LeftButton, {}, QPoint(200, 200));
            EXPECT_EQ(store->selectedCardId(), card);
        }
        store->setSelectedCardId(std::nullopt);
        QCoreApplication::processEvents();
        EXPECT_FALSE(shell.inspector());
    }
}

TEST_P(ShellView, ResizingAcross1000MovesTheInspector) {
    AppShellView shell(*context);
    shell.resize(1200, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    store->setSelectedCardId(someCardId());
    QCoreApplication::processEvents();
    QWidget* inspector = shell.inspector();
    EXPECT_TRUE(shell.isInspectorInline());
    shell.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell.isInspectorInline());
    EXPECT_EQ(shell.inspector(), inspector); // the same card keeps its inspector
    EXPECT_EQ(inspector->width(), 900);
}

// "Delete this card?" stays on screen while an agent deletes the card and
// the shell lets its inspector go; the answer then reaches no freed
// inspector (AddressSanitizer watches) and the board keeps its other cards.
TEST_P(ShellView, DeleteConfirmedAfterTheInspectorWentTouchesNothingFreed) {
    auto window = showMainWindow({1400, 820});
    AppShellView* shell = window->shell();
    const QList<Card> cards = store->allCards();
    ASSERT_GE(cards.size(), 2);
    const QString id = cards.first().id;
    store->setSelectedCardId(id);
    QCoreApplication::processEvents();
    QPointer<QWidget> inspector = shell->inspector();
    ASSERT_TRUE(inspector);
    QTest::keyClick(inspector, Qt::Key_Backspace, Qt::ControlModifier);
    auto* overlay = window->findChild<ConfirmOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(waitUntil([&] { return overlay->confirmButton() != nullptr; }));

    // The agent's delete_task: the row goes, the board reloads.
    store->db().deleteCard(id);
    await(store->reload());
    ASSERT_TRUE(waitUntil([&] { return inspector.isNull(); }, 5000));

    QTest::mouseClick(overlay->confirmButton(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_FALSE(store->findCard(id));
    EXPECT_EQ(store->allCards().size(), cards.size() - 1);
    EXPECT_FALSE(store->selectedCardId());
}

// "Delete this card?", asked from the card's inspector by its key, over the
// window blurred behind it: the board and the inspector show through.
TEST_P(ShellView, DeleteQuestionShowsTheWindowBlurredBehindIt) {
    auto window = showMainWindow({1400, 820});
    AppShellView* shell = window->shell();
    store->setSelectedCardId(someCardId());
    ASSERT_TRUE(waitUntil([&] { return shell->inspector() && shell->inspectorProgress() == 1.0; }, 3000));
    QTest::keyClick(shell->inspector(), Qt::Key_Backspace, Qt::ControlModifier);
    auto* overlay = window->findChild<ConfirmOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(
        waitUntil([&] { return overlay->backdropProgress() >= 0.999 && overlay->cardProgress() >= 0.999; }));
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Delete this card?"));
    const QImage image = settledGrab(*window);
    EXPECT_TRUE(image.save(screenshotPath("confirm-overlay", "delete-card")));

    // Behind the card the window shows through, blurred: above the card,
    // both the columns and the inspector are more than one flat colour.
    const QRect card = overlay->cardGeometry();
    const int split = shell->inspector()->mapTo(window.get(), QPoint()).x();
    for (const QRect& behind : {QRect(0, 100, split, card.top() - 100),
                                QRect(split, 100, image.width() - split, card.top() - 100)}) {
        QSet<QRgb> colours;
        for (int y = behind.top(); y <= behind.bottom(); y += 4)
            for (int x = behind.left(); x <= behind.right(); x += 4)
                colours.insert(image.pixel(x, y) & 0xf0f0f0);
        EXPECT_GT(colours.size(), 8) << "a flat backdrop from x " << behind.left();
    }
    overlay->cancel();
}

// An agent deletes the card being typed in: its inspector stays, saying
// so, for the words typed on, which reach the card's one kept copy; it goes
// when the person leaves it.
TEST_P(ShellView, ACardDeletedElsewhereUnderTypingKeepsItsInspectorUntilLeft) {
    auto window = showMainWindow({1400, 820});
    AppShellView* shell = window->shell();
    const QString id = store->allCards().first().id;
    store->setSelectedCardId(id);
    QCoreApplication::processEvents();
    QPointer<CardDetailInspector> inspector = qobject_cast<CardDetailInspector*>(shell->inspector());
    ASSERT_TRUE(inspector);
    QTextEdit* description = inspector->descriptionField();
    description->setFocus();
    ASSERT_TRUE(waitUntil([&] { return description->hasFocus(); }));
    QTest::keyClicks(description, "words");

    store->db().deleteCard(id); // the agent's delete_task
    await(store->reload());
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->inspector(), inspector.data()) << "kept for the person typing";
    ASSERT_TRUE(inspector->goneNotice()->isVisible());
    QTest::keyClicks(description, " more");
    const QString typed = description->toPlainText();
    ASSERT_TRUE(typed.contains("words more"));
    QTest::keyClick(description, Qt::Key_Escape); // out of the field
    QTest::keyClick(inspector, Qt::Key_Escape);   // and out of the card
    ASSERT_TRUE(waitUntil([&] { return inspector.isNull(); }, 5000));
    EXPECT_FALSE(shell->inspector());
    ASSERT_TRUE(store->toast());
    // The toast names the file; its whole path is on the toast's tooltip.
    ASSERT_EQ(store->toast()->paths.size(), 1);
    const QString path = store->toast()->paths.first();
    EXPECT_EQ(store->toast()->message, QStringLiteral("This card was deleted elsewhere, so what you typed was kept in ") +
                                           QFileInfo(path).fileName() + u'.');
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    const QString kept = QString::fromUtf8(copy.readAll());
    EXPECT_TRUE(kept.endsWith("\n\n" + typed + "\n")) << kept.toStdString();
}

TEST_P(ShellView, MemoryOnlyBoardIsSaidOnScreenWithItsReason) {
    // The database's place is taken by a folder, so it cannot be opened.
    QDir().mkpath(AppPaths::dataDir() + "/vantle.db");
    BoardStoreServices services;
    services.findClaudeExecutable = [] { return std::nullopt; };
    services.granolaTokenStored = [] { return false; };
    const auto memoryStore = BoardStore::openWithFallback(services);
    ASSERT_TRUE(memoryStore->openFailureNotice());
    // Loaded as the start-up task loads it: the board in memory has the
    // four default columns.
    await(memoryStore->loadBoard());
    QStringList titles;
    for (const Column& column : memoryStore->columns())
        titles << column.title;
    EXPECT_EQ(titles, (QStringList{"Inbox", "This Week", "In Progress", "Done"}));
    AppShellState memoryState(*memoryStore, *session, defaults);
    ShellContext memoryContext{*memoryStore, *session, memoryState, *updater};
    AppShellView shell(memoryContext);
    shell.resize(1400, 820);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QLabel* notice = shell.memoryNotice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith("This board is kept in memory only and will be lost when vantle quits: "));
    EXPECT_TRUE(notice->text().endsWith(*memoryStore->openFailureNotice()));
    EXPECT_FALSE(memoryStore->openFailureNotice()->isEmpty());
    save(shell, "main", "memory-only");

    AppShellView onDisk(*context);
    EXPECT_TRUE(onDisk.memoryNotice()->isHidden());
}

TEST_P(ShellView, SettingsWindowWithScreenshot) {
    Updater& updaterObject = updater->updater();
    SettingsWindow settings(updaterObject, defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // No stored preference: Dark; never checked.
    EXPECT_TRUE(settings.appearanceButton(AppearancePreference::dark)->isChecked());
    EXPECT_EQ(settings.lastCheckedLabel()->text(), "Last checked: Never");
    EXPECT_GE(settings.minimumWidth(), 420);
    // The default is pictured as it is shown: in the dark appearance it
    // chooses. The light one is pictured once Light is chosen, below.
    if (GetParam() == ColorScheme::dark)
        save(settings, "settings", "default");
    // The program's own controls: no stock check box or push button.
    EXPECT_TRUE(settings.findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(settings.findChildren<QPushButton*>().isEmpty());
    EXPECT_TRUE(settings.automaticChecksBox()->isChecked());

    const ColorScheme before = Appearance::shared().scheme();
    QTest::mouseClick(settings.appearanceButton(AppearancePreference::light), Qt::LeftButton);
    EXPECT_EQ(defaults.string("appearancePreference"), "light");
    EXPECT_EQ(Appearance::shared().scheme(), ColorScheme::light);
    if (GetParam() == ColorScheme::light) {
        EXPECT_TRUE(settings.appearanceButton(AppearancePreference::light)->isChecked());
        save(settings, "settings", "light-chosen");
    }
    Appearance::shared().setScheme(before);

    settings.automaticChecksBox()->click();
    EXPECT_FALSE(updaterObject.automaticallyChecksForUpdates());
    settings.hide();
    settings.show(); // reopened: the stored values again
    EXPECT_FALSE(settings.automaticChecksBox()->isChecked());
    EXPECT_TRUE(settings.appearanceButton(AppearancePreference::light)->isChecked());
}

TEST_P(ShellView, TrayMenuEntriesWithScreenshot) {
    int opened = 0, quit = 0;
    MenuBarMenu::Actions actions;
    actions.openBoard = [&] { ++opened; };
    actions.openSettings = [] {};
    actions.checkForUpdates = [] {};
    actions.openAbout = [] {};
    actions.quit = [&] { ++quit; };
    MenuBarMenu menu(actions);
    QStringList titles;
    for (QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("|") : QString(action->text()).remove(u'&'));
    EXPECT_EQ(titles, QStringList({"Open Board", "Capture Snippet", "|", "Settings\u2026", "Check for Updates\u2026",
                                   "About vantle", "Quit vantle"}));
    // Only Settings and Quit carry keys.
    for (QAction* action : menu.actions()) {
        const QString title = QString(action->text()).remove(u'&');
        const bool keyed = title == "Settings\u2026" || title == "Quit vantle";
        EXPECT_EQ(action->shortcut().isEmpty(), !keyed) << action->text().toStdString();
    }
    EXPECT_EQ(menu.entry("Quit vantle")->shortcut(), QKeySequence("Ctrl+Q"));
    // Every entry can be chosen, Capture Snippet also without a capture: it
    // still brings the board forward.
    for (QAction* action : menu.actions())
        EXPECT_TRUE(action->isSeparator() || action->isEnabled()) << action->text().toStdString();
    menu.entry("Open Board")->trigger();
    menu.entry("Quit vantle")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quit, 1);
    menu.entry("Capture Snippet")->trigger();
    EXPECT_EQ(opened, 2);
    // With a capture: the board first, then the capture.
    QStringList order;
    MenuBarMenu::Actions both;
    both.openBoard = [&] { order << "board"; };
    both.captureSnippet = [&] { order << "capture"; };
    MenuBarMenu capturing(both);
    capturing.entry("Capture Snippet")->trigger();
    EXPECT_EQ(order, (QStringList{"board", "capture"}));

    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    save(menu, "tray-menu", "open");
    // Capture Snippet's label is drawn in the same ink as Open Board's.
    const QImage shown = menu.grab().toImage();
    auto inkOf = [&shown](const QRect& row) {
        const QColor background = shown.pixelColor(row.right() - 2, row.center().y());
        int best = -1;
        QColor ink = background;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                              std::abs(c.blue() - background.blue());
                if (d > best)
                    best = d, ink = c;
            }
        return ink;
    };
    const QColor open = inkOf(menu.actionGeometry(menu.entry("Open Board")));
    const QColor capture = inkOf(menu.actionGeometry(menu.entry("Capture Snippet")));
    EXPECT_LT(std::abs(open.lightness() - capture.lightness()), 20)
        << open.name().toStdString() << " " << capture.name().toStdString();
    menu.hide();
}

TEST_P(ShellView, AvatarAndSignInWait) {
    ProfileAvatar avatar;
    avatar.setSignedIn(false, "Z");
    avatar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&avatar));
    EXPECT_DOUBLE_EQ(avatar.ringOpacity(), 0.6);
    avatar.setHovered(true);
    EXPECT_TRUE(waitUntil([&] { return avatar.ringOpacity() == 1.0; }, 2000));
    avatar.setSignedIn(true, "A");
    const QImage image = avatar.grab().toImage();
    // The disc's centre is lime when signed in.
    const QColor centre = image.pixelColor(image.width() / 2 - 6, image.height() / 2);
    EXPECT_TRUE(centre == Theme::accentLime().resolved() || centre == Theme::onAccent().resolved())
        << centre.name().toStdString();

    AuthLoadingView waiting;
    waiting.resize(900, 600);
    waiting.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&waiting));
    auto* title = waiting.findChild<QLabel*>("authLoadingTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Signing you in\u2026");
    // The texts sit in the vertical middle of any size.
    EXPECT_NEAR(title->geometry().center().y(), 300, 80);
    // The spinner's strokes stand out from the page in the title's colour,
    // in either appearance: the pixel least like the page is the ink.
    auto* spinner = waiting.findChild<VantleSpinner*>();
    ASSERT_TRUE(spinner);
    const QImage page = waiting.grab().toImage();
    const QColor background = Theme::appBackground().resolved();
    auto distance = [&](const QColor& c) {
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
               std::abs(c.blue() - background.blue());
    };
    QColor ink = background;
    const QRect area = spinner->geometry();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(page.pixelColor(x, y)) > distance(ink))
                ink = page.pixelColor(x, y);
    const QColor primary = Theme::textPrimary().resolved();
    const double a = primary.alphaF();
    const QColor expected(int(std::lround(primary.red() * a + background.red() * (1 - a))),
                          int(std::lround(primary.green() * a + background.green() * (1 - a))),
                          int(std::lround(primary.blue() * a + background.blue() * (1 - a))));
    EXPECT_LE(std::abs(ink.red() - expected.red()) + std::abs(ink.green() - expected.green()) +
                  std::abs(ink.blue() - expected.blue()),
              24)
        << ink.name().toStdString() << " against " << expected.name().toStdString();
    save(waiting, "sign-in-wait", "default");
}

INSTANTIATE_TEST_SUITE_P(Appearances, ShellView, ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });
