// The menu commands, the tray image, the slash-command file, the scheme
// handler, the display check, the application style and the start-up
// registration wait.
#include "ShellFixture.h"

#include "support/LocalServerSupport.h"
#include "support/TestUtil.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/shell/AgentSlashCommand.h"
#include "ui/shell/DisplayCheck.h"
#include "ui/shell/MenuBarIcon.h"
#include "ui/shell/MenuCommands.h"
#include "ui/shell/SchemeHandlerRegistration.h"
#include "store/MCPServerKeeper.h"
#include "ui/shell/StartupTask.h"
#include "ui/shell/TrayHost.h"
#include "ui/shell/VantleApp.h"

#include <QAction>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QTcpServer>

#include <sys/stat.h>

using namespace vantle;
using namespace vantle::test;

namespace {
// A file that is absent or cannot be opened reads as empty bytes, so a comparison with expected
// content fails instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// The folder must exist already, as opening a file does not create it. The file is closed on
// return, so the bytes are on hand for the next reader. A failed ASSERT leaves only this helper;
// the calling test goes on with the failure recorded.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

using MenuCommandsTest = ShellFixture;

TEST_F(MenuCommandsTest, FileCommandsFollowTheSectionAndCommandsReachTheStore) {
    MenuCommands commands(*context, MenuCommands::Hooks{});
    QMenuBar bar;
    commands.populate(&bar);
    QStringList menus;
    for (QAction* menu : bar.actions())
        menus.append(QString(menu->text()).remove(u'&')); // the mnemonics' marks aside
    EXPECT_EQ(menus, QStringList({"vantle", "File", "Edit", "View"}));

    // The first round runs before any section is set to files, so it checks the state the items
    // start in.
    const QStringList fileCommands{"Rename", "Move to Trash", "Show in File Manager", "New Folder"};
    for (const QString& title : fileCommands)
        EXPECT_FALSE(commands.action(title)->isEnabled()) << title.toStdString();
    // Only the store is told of the section here, with no window shown, so the items must take
    // their enabled state from the store.
    store->setActiveSection(AppSection::files);
    for (const QString& title : fileCommands)
        EXPECT_TRUE(commands.action(title)->isEnabled()) << title.toStdString();
    store->setActiveSection(AppSection::decisions);
    EXPECT_FALSE(commands.action("Rename")->isEnabled());
    store->setActiveSection(AppSection::files);

    const struct {
        const char* title;
        const char* key;
    } keys[] = {{"New Card", "Ctrl+N"},          {"New File", "Ctrl+Shift+N"},      {"Add Folder\u2026", "Ctrl+Shift+O"},
                {"Rename", "Ctrl+R"},            {"Move to Trash", "Ctrl+Backspace"}, {"Show in File Manager", "Ctrl+Shift+R"},
                {"New Folder", "Ctrl+Alt+N"},    {"Board", "Ctrl+1"},               {"Files", "Ctrl+2"},
                {"Search Files", "Ctrl+F"},      {"Move Column Left", "Ctrl+Alt+Left"},
                {"Move Column Right", "Ctrl+Alt+Right"}};
    // The titles are decoded as UTF-8 because of the ellipsis in "Add Folder…"; the action is
    // looked up by its exact title.
    for (const auto& k : keys)
        EXPECT_EQ(commands.action(QString::fromUtf8(k.title))->shortcut(), QKeySequence(QString::fromUtf8(k.key)))
            << k.title;

    // Two renames in a row: consecutive tokens.
    commands.action("Rename")->trigger();
    // Kept by value, because the next trigger replaces the pending command. The token is what
    // tells two equal commands apart: both are renames, and the second carries the first one's
    // token plus one.
    const auto first = store->pendingFileCommand();
    commands.action("Rename")->trigger();
    const auto second = store->pendingFileCommand();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->kind, BoardStore::FileCommand::Kind::rename);
    EXPECT_EQ(second->token, first->token + 1);
    commands.action("Move to Trash")->trigger();
    EXPECT_EQ(store->pendingFileCommand()->kind, BoardStore::FileCommand::Kind::trash);

    // Section commands only ask; the shell shows the section.
    state->pick(AppSection::board);
    // The counter is read beforehand, so the check needs only the step of one and not a known
    // starting value.
    const quint64 focus = store->pendingFileSearchFocus();
    commands.action("Search Files")->trigger();
    EXPECT_EQ(state->selection(), AppSection::files);
    EXPECT_EQ(store->pendingFileSearchFocus(), focus + 1);
    commands.action("Board")->trigger();
    // The pick must reach both the shell's state and the store; the store's section is what turns
    // Rename off again below.
    EXPECT_EQ(state->selection(), AppSection::board);
    EXPECT_EQ(store->activeSection(), AppSection::board);
    EXPECT_FALSE(commands.action("Rename")->isEnabled());

    // Hooks not given (the capture here) leave their items disabled.
    EXPECT_FALSE(commands.action("Capture Snippet")->isEnabled());
}

// The dot starts at a count of 1. Zero and a negative count both give a fully transparent centre,
// while 1 and 57 give the same opaque dot.
TEST(MenuBarIconTest, DotOnlyWhileSomethingIsOverdue) {
    for (const qint64 count : {qint64(0), qint64(-1), qint64(1), qint64(57)}) {
        SCOPED_TRACE(count);
        // No ratio is given, and the size check confirms one pixel per unit, so dotRect can be
        // used as pixel coordinates without scaling.
        const QImage image = MenuBarIcon::render(count, Qt::black).toImage();
        EXPECT_EQ(image.size(), QSize(MenuBarIcon::kSide, MenuBarIcon::kSide));
        const QPoint dotCentre = MenuBarIcon::dotRect().center();
        const QColor dot = image.pixelColor(dotCentre);
        if (count >= 1) {
            // Read at the centre, away from the dot's smoothed rim, so the colour can be compared
            // exactly.
            EXPECT_EQ(dot.rgb(), Theme::danger().resolved().rgb());
            EXPECT_EQ(dot.alpha(), 255);
        } else {
            EXPECT_EQ(dot.alpha(), 0);
        }
    }
    // The same single dot for 1 and 57: the count is never drawn.
    EXPECT_EQ(MenuBarIcon::render(1, Qt::black).toImage(), MenuBarIcon::render(57, Qt::black).toImage());
    // The glyph is drawn in either case.
    const QImage plain = MenuBarIcon::render(0, Qt::black).toImage();
    int inked = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            inked += plain.pixelColor(x, y).alpha() > 128;
    EXPECT_GT(inked, 20);
}

// Neither the dot nor a stroke touches the image's edge, at any scale: a
// tray shows the image as it is, and what reaches the edge is cut square.
TEST(MenuBarIconTest, NothingIsCutAtTheImagesEdge) {
    for (const qreal ratio : {1.0, 2.0, 4.0}) {
        for (const qint64 count : {qint64(0), qint64(3)}) {
            SCOPED_TRACE(QStringLiteral("ratio %1, %2 overdue").arg(ratio).arg(count).toStdString());
            const QImage image = MenuBarIcon::render(count, Qt::black, ratio).toImage();
            int edgeInk = 0;
            // One index walks all four edges, which relies on the image being square. Alpha is
            // summed without a threshold, so a single faint pixel is enough to fail; the corners
            // are counted twice, which does not matter when the sum must be 0.
            for (int i = 0; i < image.width(); ++i)
                edgeInk += qAlpha(image.pixel(i, 0)) + qAlpha(image.pixel(i, image.height() - 1)) +
                           qAlpha(image.pixel(0, i)) + qAlpha(image.pixel(image.width() - 1, i));
            EXPECT_EQ(edgeInk, 0);
        }
    }
}

// The tray image as a panel of each appearance shows it, with the glyph in
// the colour chosen for that panel: the glyph reads against the panel (no
// flat square), with and without the dot.
TEST(MenuBarIconTest, TheGlyphReadsOnThePanelOfEachAppearance) {
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + "/build/screenshots/";
    QDir().mkpath(dir);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QColor panel = Theme::appBackground().resolved(scheme);
        // The ground has four pixels to a unit. With its ratio set to 4 as well, the painter works
        // in units, and an icon rendered at ratio 4 lands on it pixel for pixel.
        QImage ground(QSize(MenuBarIcon::kSide, MenuBarIcon::kSide) * 4, QImage::Format_RGB32);
        ground.fill(panel);
        ground.setDevicePixelRatio(4);
        const QColor glyph = TrayHost::glyphColorOn(ground);
        for (const qint64 count : {qint64(0), qint64(3)}) {
            // A QImage copy shares its pixels until one side is painted on, so the ground stays
            // bare for the next count.
            QImage shown = ground;
            QPainter painter(&shown);
            painter.drawPixmap(QPoint(0, 0), MenuBarIcon::render(count, glyph, 4));
            // Painting is finished before the pixels are read and the picture is saved.
            painter.end();
            // The strongest ink of the glyph's box against the panel.
            qreal strongest = 1;
            // The corner and the size are scaled, not the far edges, because QRect's right() is
            // left plus width minus 1. A box 10 units wide at 0 becomes pixels 0 to 39, whereas
            // scaling its right() of 9 would end at 36.
            const QRect box(MenuBarIcon::glyphRect().topLeft() * 4, MenuBarIcon::glyphRect().size() * 4);
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    strongest = std::max(strongest, Theme::contrastRatio(shown.pixelColor(x, y), panel));
            const QString name = QStringLiteral("tray-icon-%1-%2")
                                     .arg(count ? "dot" : "no-dot", scheme == ColorScheme::dark ? "dark" : "light");
            EXPECT_GE(strongest, 4.5) << name.toStdString();
            EXPECT_TRUE(shown.save(dir + name + ".png"));
        }
    }
}

TEST(ApplicationStyleTest, MenuBarOverflowArrowsAreDrawn) {
    ApplicationStyle style;
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QImage image = style.standardIcon(which).pixmap(16, 16).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        }
        // An unknown symbol name would leave the arrow blank.
        EXPECT_GT(inked, 8) << int(which);
        // The upper bound, 128 of 256 pixels, catches a filled block in place of an arrow.
        EXPECT_LT(inked, 16 * 16 / 2) << int(which);
    }
}

// A scroll area keeps its whole width for its content; its bar lies over
// it, has no arrow buttons and draws nothing while nothing scrolls.
TEST(ApplicationStyleTest, ScrollBarsAreThinOverlaysWithoutArrows) {
    // Declared before the area so that it is destroyed after it: setStyle does not take ownership,
    // and the widgets use the style until they are gone.
    ApplicationStyle style;
    QScrollArea area;
    area.setStyle(&style);
    // A style set on a widget does not pass to its children, so the scroll bar is given it
    // separately.
    area.verticalScrollBar()->setStyle(&style);
    area.setFrameShape(QFrame::NoFrame);
    area.resize(300, 200);
    auto* content = new QWidget;
    // As wide as the area, and 800 high in a 200 high view, which leaves 600 to scroll; the option
    // below uses the same figures.
    content->setFixedSize(300, 800);
    QPalette palette = content->palette();
    // A plain, unusual colour, so that a pixel at the edge which differs from it must belong to
    // the bar.
    palette.setColor(QPalette::Window, QColor(240, 230, 210));
    content->setPalette(palette);
    content->setAutoFillBackground(true);
    // The area takes ownership of the content here, which is why it is created with a bare new.
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar* bar = area.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(area.viewport()->width(), area.width()) << "the bar takes no room beside the content";
    // The option is filled by hand, so the style's geometry can be asked for without painting.
    // Empty rectangles for the line buttons mean there are no arrows to draw or press.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.rect = QRect(0, 0, 10, 200);
    option.minimum = 0;
    option.maximum = 600;
    option.pageStep = 200;
    EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, nullptr).isEmpty());
    EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, nullptr).isEmpty());
    // Shown as the area appears and as it scrolls; at rest, the right edge
    // shows the content alone.
    auto barShown = [&area] {
        const QImage shown = area.grab().toImage();
        for (int y = 10; y < shown.height() - 10; y += 10)
            if (shown.pixelColor(shown.width() - 4, y) != QColor(240, 230, 210))
                return true;
        return false;
    };
    // The bar must be gone before the wheel turns; otherwise its first showing could be taken for
    // the one the scroll brings.
    EXPECT_TRUE(test::waitUntil([&] { return !barShown(); }, 5000));
    // An angle of -120 is one notch of a common wheel, and the minus sign scrolls down. The event
    // goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent wheel(QPointF(150, 100), area.mapToGlobal(QPointF(150, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area.viewport(), &wheel);
    // sendEvent delivers before it returns, so the value has moved by now. The bar's look may take
    // time to follow, hence the waits below.
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(test::waitUntil(barShown, 2000));
    EXPECT_TRUE(test::waitUntil([&] { return !barShown(); }, 5000));
}

// The first and last items of a menu keep clear of its edges.
TEST(ApplicationStyleTest, MenusLeaveRoomAboveTheFirstItemAndBelowTheLast) {
    // Outlives the menu, which is declared after it and does not own it.
    ApplicationStyle style;
    QMenu menu;
    menu.setStyle(&style);
    for (const char* title : {"Open Board", "Capture Snippet", "Quit vantle"})
        menu.addAction(QString::fromUtf8(title));
    // popup returns at once, where exec would block the test until the menu closed.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QRect first = menu.actionGeometry(menu.actions().first());
    const QRect last = menu.actionGeometry(menu.actions().last());
    EXPECT_GE(first.top(), ApplicationStyle::kMenuVerticalMargin);
    // QRect's bottom() is the last row inside the item, and the menu's own last row is its height
    // minus 1. In a menu 100 high whose last item ends at row 95, rows 96 to 99 are free: 100 - 1
    // - 95 = 4.
    EXPECT_GE(menu.height() - 1 - last.bottom(), ApplicationStyle::kMenuVerticalMargin);
    menu.hide();
}

TEST(AgentSlashCommandTest, ExactBytes) {
    const QByteArray& content = AgentSlashCommand::content();
    const QList<QByteArray> lines = content.split('\n');
    // Twenty pieces mean nineteen line breaks. A break at the end would add an empty piece, so the
    // count and the check below belong together.
    ASSERT_EQ(lines.size(), 20);
    EXPECT_FALSE(content.endsWith('\n'));
    EXPECT_EQ(lines[0], "---");
    EXPECT_EQ(lines[1], "description: \"Push the current task to your vantle board via the local vantle app (MCP). "
                        "Claude summarizes context into a card.\"");
    EXPECT_EQ(lines[2], "---");
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_TRUE(lines[4].startsWith("**"));
    // Both spellings of the server's name, with an underscore and with a hyphen, have to be in the
    // line.
    EXPECT_TRUE(lines[4].contains("`mcp__vantle_local__*`"));
    EXPECT_TRUE(lines[4].contains("`mcp__vantle-local__*`"));
    EXPECT_TRUE(lines[4].endsWith(':'));
    // The dash is written as its UTF-8 bytes, since the file is compared as bytes and not as text.
    EXPECT_EQ(lines[6], "> The vantle app isn't reachable. Start vantle on this computer and try again \xE2\x80\x94 if "
                        "this session started before the app did, restart the session so the tools load.");
    EXPECT_EQ(lines[8], "---");
    EXPECT_EQ(lines[12], "1. Summarize it as:");
    EXPECT_EQ(lines[13], "   - **title**: concise task name, max 80 characters, imperative form (e.g. \"Fix auth token "
                         "refresh in scan route\")");
    // The literal is split after \x93 because a hex escape takes in every hex digit that follows,
    // and the 3 of "3 sentences" would become part of it.
    EXPECT_EQ(lines[14], "   - **description**: 1\xE2\x80\x93" "3 sentences \xE2\x80\x94 what needs doing and why, "
                         "enough context to pick it up later");
    EXPECT_EQ(lines[16], "2. Create the card with the `create_task` MCP tool (title + description). If the user also "
                         "asked for a file on the task, call `attach_file` (card_id + filename + content) after the "
                         "card exists.");
    EXPECT_EQ(lines[18], "3. On success, confirm: \"\xE2\x9C\x93 Added to vantle: [title]\"");
    EXPECT_EQ(lines[19], "   If a tool call fails, show the error as-is.");
}

TEST(AgentSlashCommandTest, InstallWritesWhatDiffersAndLeavesAnEqualFileAlone) {
    const QString home = AppPaths::homeDir();
    const QString path = AgentSlashCommand::filePath(home);
    EXPECT_EQ(path, home + "/.claude/commands/vantle.md");
    AgentSlashCommand::install(home); // no .claude at all
    EXPECT_EQ(readAll(path), AgentSlashCommand::content());

    // Unchanged: not rewritten (the same inode, the old time).
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // Two days back, so that a rewrite shows even if it falls within the same second as the first
    // install.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    {
        QFile file(path);
        // setFileTime needs an open file, and opening it for reading leaves the bytes as they are.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    AgentSlashCommand::install(home);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Compared in whole seconds, as a file system may not keep the finer part.
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    // Three ways to differ: one byte more at the end, the same length with one digit changed, and
    // bytes that are not valid UTF-8. Each must be replaced by the exact content.
    const QByteArray changes[] = {AgentSlashCommand::content() + "\n",
                                  QByteArray(AgentSlashCommand::content()).replace("max 80", "max 81"),
                                  QByteArray("\xff\xfe not UTF-8")};
    for (const QByteArray& changed : changes) {
        writeAll(path, changed);
        AgentSlashCommand::install(home);
        EXPECT_EQ(readAll(path), AgentSlashCommand::content());
    }
}

TEST(AgentSlashCommandTest, CommandsFolderTakenByAFileFailsQuietly) {
    const QString home = AppPaths::homeDir();
    QDir().mkpath(home + "/.claude");
    writeAll(home + "/.claude/commands", "a file");
    // The folder cannot be made where a file of that name stands. The install must give up without
    // removing the file, which may be the user's own.
    AgentSlashCommand::install(home); // nothing thrown
    EXPECT_EQ(readAll(home + "/.claude/commands"), "a file");
}

TEST(SchemeHandlerTest, DesktopFileAndDefaultHandler) {
    const QString root = AppPaths::homeDir() + "/xdg";
    const QString tmpl = "[Desktop Entry]\nType=Application\nName=Vantle\nExec=vantle %u\nMimeType=x-scheme-handler/vantle;\n";
    // The space in the path matters: the written Exec line must quote the program but leave %u
    // outside the quotes.
    const QString binary = "/opt/my apps/vantle";
    auto result = SchemeHandlerRegistration::ensure(tmpl, binary, root + "/data", root + "/config");
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_TRUE(result.desktopFileWritten);
    EXPECT_TRUE(result.defaultHandlerWritten);
    const QString desktop = QString::fromUtf8(readAll(root + "/data/applications/vantle.desktop"));
    EXPECT_TRUE(desktop.contains("\nExec=\"/opt/my apps/vantle\" %u\n")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("MimeType=x-scheme-handler/vantle;"));
    EXPECT_EQ(readAll(root + "/config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/vantle=vantle.desktop;\n");

    // Right already: nothing written.
    result = SchemeHandlerRegistration::ensure(tmpl, binary, root + "/data", root + "/config");
    EXPECT_FALSE(result.desktopFileWritten);
    EXPECT_FALSE(result.defaultHandlerWritten);

    // Another program as the default, other entries and groups kept.
    writeAll(root + "/config/mimeapps.list",
             "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
             "x-scheme-handler/vantle=other.desktop;\ntext/html=browser.desktop\n");
    result = SchemeHandlerRegistration::ensure(tmpl, "/usr/bin/vantle", root + "/data", root + "/config");
    EXPECT_TRUE(result.desktopFileWritten); // another binary
    // Only the handler's value changes, in its old place. The other lines keep their bytes:
    // text/html still ends without a semicolon.
    EXPECT_EQ(readAll(root + "/config/mimeapps.list"),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "x-scheme-handler/vantle=vantle.desktop;\ntext/html=browser.desktop\n");
    // A path without spaces is written without quotes.
    EXPECT_TRUE(readAll(root + "/data/applications/vantle.desktop").contains("\nExec=/usr/bin/vantle %u\n"));
    // Only the default group counts; the same key under added associations is not a default
    // handler, so the answer is empty.
    EXPECT_EQ(SchemeHandlerRegistration::defaultHandlerIn("[Added Associations]\nx-scheme-handler/vantle=x.desktop\n"),
              "");
}

TEST(DisplayCheckTest, OneLineWithoutADisplay) {
    // Builds an environment from the given pairs alone, so the result does not hang on the
    // variables of the machine that runs the test.
    const auto env = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        QProcessEnvironment e;
        for (const auto& [k, v] : values)
            e.insert(k, v);
        return e;
    };
    const auto none = DisplayCheck::missingDisplayMessage(env({}), {"vantle"});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->contains('\n'));
    EXPECT_TRUE(none->startsWith("vantle needs a graphical display"));
    // Naming a local display is not enough: with none behind :4711 the message still comes. The
    // remote name in the last check is taken at its word.
    EXPECT_TRUE(DisplayCheck::missingDisplayMessage(env({{"DISPLAY", ":4711"}}), {"vantle"}));
    EXPECT_FALSE(DisplayCheck::missingDisplayMessage(env({{"WAYLAND_DISPLAY", "wayland-0"}}), {"vantle"}));
    EXPECT_FALSE(DisplayCheck::missingDisplayMessage(env({{"QT_QPA_PLATFORM", "offscreen"}}), {"vantle"}));
    // The platform may be chosen by argument as well as by variable, and either one lifts the need
    // for a display.
    EXPECT_FALSE(DisplayCheck::missingDisplayMessage(env({}), {"vantle", "-platform", "offscreen"}));
    EXPECT_FALSE(DisplayCheck::missingDisplayMessage(env({{"DISPLAY", "remote:0"}}), {"vantle"}));
}

TEST(DefaultsMigrationTest, SyncForcedOffOnce) {
    Defaults defaults(AppPaths::configDir() + "/migration.json");
    defaults.setBool("syncEnabled", true);
    VantleApp::migrateDefaults(defaults);
    // boolValue gives an optional, and an empty one does not equal false, so the value must really
    // be stored as false and not merely removed.
    EXPECT_EQ(defaults.boolValue("syncEnabled"), false);
    // This mark is what makes the second run leave the setting alone; without it, sync would be
    // switched off again at each start.
    EXPECT_EQ(defaults.boolValue("syncForcedOff_2026_07_28"), true);
    defaults.setBool("syncEnabled", true); // the user's later choice
    VantleApp::migrateDefaults(defaults);
    EXPECT_EQ(defaults.boolValue("syncEnabled"), true);
}

using StartupTest = ShellFixture;

TEST_F(StartupTest, RegistersWithTheLivePortAndTokenOrNotAtAll) {
    // No server: no registration.
    int calls = 0;
    StartupTask::Registrar registrar = [&calls](quint16, QString) -> QCoro::Task<bool> {
        ++calls;
        co_return true;
    };
    // The fixture's store runs no server, so the wait has to give up by itself, without having
    // called the registrar.
    await(StartupTask::registerWhenListening(store.get(), registrar, {20, 200}));
    EXPECT_EQ(calls, 0);

    // A store whose server starts on a free port of this test.
    const quint16 port = test::freeLoopbackPort();
    ASSERT_NE(port, 0);
    BoardStore serving(true, test::servicesServingOn(port));
    quint16 seenPort = 0;
    QString seenToken;
    StartupTask::Registrar recording = [&](quint16 p, QString t) -> QCoro::Task<bool> {
        seenPort = p;
        seenToken = t;
        co_return true;
    };
    // Hides the fixture's session of the same name, but stands on the same keychain and defaults.
    UserSession session(KeychainStore(keychain, "vantle"), defaults);
    QElapsedTimer clock;
    clock.start();
    await(StartupTask::run(&serving, session, defaults, recording, {20, 200}));
    ASSERT_TRUE(serving.mcpServer());
    // Registration may still be under way when run returns, so it is waited for; a port of 0 means
    // the registrar has not been called yet.
    EXPECT_TRUE(waitUntil([&] { return seenPort != 0; }, 3000));
    EXPECT_EQ(seenPort, port);
    EXPECT_EQ(seenToken, "token-1");
    // The port was known at once: no 200 ms sleeps.
    EXPECT_LT(clock.elapsed(), 1500);
    // Either sign will do as proof that the start-up also dealt with the first cards: the stored
    // mark, which reads as absent if never set, or a card on the board.
    EXPECT_TRUE(defaults.boolValue(BoardStore::firstTimeCardsSeededKey).value_or(false) ||
                !serving.allCards().isEmpty());
}

// A server whose port was taken at start registers nothing then, and
// registers, as at start, once it runs after the port has freed.
TEST_F(StartupTest, AServerThatStartsLateRegistersThen) {
    auto taken = std::make_unique<QTcpServer>();
    // Port 0 lets the system choose a free port. Listening on every address keeps the store's
    // server from binding it, whichever address it uses.
    ASSERT_TRUE(taken->listen(QHostAddress::Any, 0));
    const quint16 port = taken->serverPort();
    BoardStore serving(true, test::servicesServingOn(port));
    // A list and not a single number, so that a second registration would show. It is filled after
    // run has returned, so it must live as long as the test waits.
    QList<quint16> registered;
    StartupTask::Registrar recording = [&](quint16 p, QString) -> QCoro::Task<bool> {
        registered.append(p);
        co_return true;
    };
    UserSession session(KeychainStore(keychain, "vantle"), defaults);
    await(StartupTask::run(&serving, session, defaults, recording, {20, 200}));
    // A taken port does not make the start-up fail: run still ends, with no server and the problem
    // kept for the user interface or a test to read.
    EXPECT_EQ(serving.mcpServer(), nullptr);
    EXPECT_FALSE(serving.localServer().problem().isEmpty());
    EXPECT_TRUE(registered.isEmpty());

    // Destroying the listener frees the port. Nothing else is called from here on, so the store
    // must try again by itself, and it is given four retry periods to do so.
    taken.reset();
    ASSERT_TRUE(waitUntil([&] { return !registered.isEmpty(); }, 4 * MCPServerKeeper::kRetryMs));
    // Exactly one entry, with the port first asked for: the late server has not moved to another
    // port or registered twice.
    EXPECT_EQ(registered, QList<quint16>{port});
    EXPECT_TRUE(serving.localServer().problem().isEmpty());
}
