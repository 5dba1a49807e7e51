// Pictures of the files screen for people to look at, in both appearances:
// empty, with a vault and an open file, searching, and filtered by tag. Each
// also checks the colours that tell the state apart.
#include "FilesViewTestSupport.h"
#include "support/SettledGrab.h"

#include "ui/board/TagPickerPopover.h"
#include "ui/components/HexColorCache.h"
#include "ui/components/Popover.h"
#include "ui/components/InteractiveButton.h"
#include "ui/files/FileHeaderBar.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/SearchResultMenu.h"
#include "ui/files/SearchResultsModel.h"
#include "ui/files/SidebarMotion.h"
#include "ui/files/TagFilterControls.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace vantle;
using namespace vantle::test;

namespace {

class FilesScreenshots : public FilesViewFixture, public ::testing::WithParamInterface<ColorScheme> {
public:
    void seedVault() {
        addFile("standup", "meetings/2026-12-01 Standup.md", "Standup, Dec 1",
                "# Standup, Dec 1\n\n- Ship the files sidebar\n- Review the importer\n");
        addFile("retro", "meetings/2026-11-28 Retro.md", "Retro, Nov 28", "# Retro, Nov 28\n");
        addFile("roadmap", "plans/Q1 roadmap.md", "Q1 roadmap",
                "# Q1 roadmap\n\n## Goals\n\n1. Faster search across notes\n2. Tag filters everywhere\n\n"
                "## Risks\n\nThe importer must never replace a file.\n");
        addFile("hiring", "plans/Hiring plan.md", "Hiring plan", "# Hiring plan\n");
        addFile("onboarding", "specs/Onboarding flow.md", "Onboarding flow", "# Onboarding flow\n");
        addFile("ideas", "ideas.md", "Ideas", "# Ideas\n");
        addFile("reading", "reading list.md", "Reading list", "# Reading list\n");
        planning = addTagTo("roadmap", "planning");
        addTagTo("hiring", "planning");
        research = addTagTo("roadmap", "research");
        addTagTo("onboarding", "Design");
        addTagTo("standup", "research");
        if (!store->favorites().isFavoriteFile("roadmap"))
            store->favorites().toggleFile("roadmap");
    }

    QImage save(const QString& state, QWidget* widget = nullptr) { return saveScreenshot(state, widget); }

    // The sidebar's own background and the detail column's.
    void expectColumns(const QImage& image) {
        const QColor sidebar = image.pixelColor(4, image.height() - 4);
        const QColor detail = image.pixelColor(image.width() - 4, image.height() - 4);
        EXPECT_COLOR_NEAR(sidebar, Theme::appBackground().resolved(GetParam()));
        EXPECT_COLOR_NEAR(detail, Theme::surface().resolved(GetParam()));
    }

    QString planning;
    QString research;
};

TEST_P(FilesScreenshots, Empty) {
    open(GetParam());
    ASSERT_TRUE(view->detail()->showsNoFilesCard());
    expectColumns(save("empty"));
}

TEST_P(FilesScreenshots, WithAVault) {
    seedVault();
    open(GetParam(), true);
    FilesScreenState& state = view->state();
    state.setItemExpanded("root:" + vault, true);
    state.setItemExpanded("dir:" + vault + "/plans", true);
    state.setItemExpanded("dir:" + vault + "/meetings", true);
    state.selectFile(*state.cachedFile("roadmap"));
    state.revealInOutline(*state.cachedFile("roadmap"));
    ASSERT_TRUE(waitUntil([&] {
        const auto* editor = view->findChild<MarkdownTextEditor*>();
        return editor && editor->currentText().startsWith("# Q1");
    }));
    ASSERT_TRUE(view->detail()->showsOpenFile());
    // The open file's row (in the favourites and in its folder) carries the selection wash.
    const QRect selected = outline().visualRect(row("file:roadmap"));
    ASSERT_TRUE(selected.isValid());
    const QImage image = save("vault");
    const QPoint inRow =
        outline().viewport()->mapTo(view.data(), QPoint(selected.right() - 40, selected.center().y()));
    EXPECT_COLOR_NEAR(image.pixelColor(inRow), over(Theme::washStrong().resolved(GetParam()),
                                                    Theme::appBackground().resolved(GetParam())));
}

TEST_P(FilesScreenshots, Searching) {
    seedVault();
    open(GetParam());
    QTest::keyClicks(view->sidebar()->searchField(), "plan");
    ASSERT_TRUE(waitUntil([&] { return !view->state().isFiltering(); }));
    ASSERT_TRUE(view->sidebar()->showsResults());
    EXPECT_EQ(view->state().filteredEntries().size(), 2); // Q1 roadmap (plans/), Hiring plan
    QListView* list = view->sidebar()->resultsList();
    const QModelIndex roadmap = list->model()->index(0, 0);
    EXPECT_EQ(roadmap.data(Qt::ToolTipRole).toString(), "planning, research");
    // Dragged out, a result is its file's URL.
    std::unique_ptr<QMimeData> dragged(list->model()->mimeData({roadmap}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(vault + "/plans/Q1 roadmap.md")});
    ASSERT_TRUE(waitUntil([&] { return !view->sidebar()->clearButtonOpacity().isRunning(); }));
    const QImage image = save("searching");
    // Where the roadmap's row is in the picture; the list empties once the search is cleared.
    const QRect rowRect =
        list->visualRect(roadmap).translated(list->viewport()->mapTo(view.data(), QPoint()));

    // "Share md file…" on a result opens that row's own popover beside the
    // row, for its file; the header's popover stays shut and the open file
    // stays open.
    {
        const auto openBefore = view->state().selectedFileId();
        QString shared;
        view->detail()->headerBar()->setSharePopoverFactory(
            [&](const FileEntry& entry, QWidget*) -> QWidget* {
                shared = entry.relativePath;
                return new QLabel(QStringLiteral("share"));
            });
        emit list->customContextMenuRequested(list->visualRect(roadmap).center());
        QMenu* rowMenu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->isVisible())
                    rowMenu = candidate;
            }
            return rowMenu != nullptr;
        }));
        for (QAction* action : rowMenu->actions()) {
            if (action->text() == "Share md file\u2026")
                action->trigger();
        }
        rowMenu->close();
        auto* popover = list->viewport()->findChild<Popover*>(QStringLiteral("searchResultShare"));
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isVisible());
        EXPECT_EQ(shared, "plans/Q1 roadmap.md");
        EXPECT_FALSE(view->detail()->headerBar()->isSharePopoverShown());
        EXPECT_EQ(view->state().selectedFileId(), openBefore);
        const QRect rowOnScreen(list->viewport()->mapToGlobal(list->visualRect(roadmap).topLeft()),
                                list->visualRect(roadmap).size());
        EXPECT_GT(popover->geometry().left(), rowOnScreen.right() - 2) << "beside the row";
        popover->close();
    }

    // Its menu: the file's actions; a rename goes back to the outline's row.
    QMenu* menu = buildSearchResultMenu(*view->state().cachedFile("roadmap"), view->state(),
                                        outline().rowActions(), view.data());
    QStringList items;
    for (QAction* action : menu->actions())
        items.append(action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, (QStringList{"Open in File Manager", "Open with default app", "Copy path", "-",
                                  "Rename\u2026", "Remove from Favorites", "-", "Move to",
                                  "Share md file\u2026", "-", "Move to Trash"}));
    for (QAction* action : menu->actions()) {
        if (action->text() == "Rename\u2026")
            action->trigger();
    }
    EXPECT_EQ(view->state().searchQuery(), "");
    EXPECT_EQ(view->state().editingOutlineItemId(), "file:roadmap");
    delete menu;
    expectColumns(image);
    // Two tag dots at the right end of the roadmap's row, in the tags' colours.
    int dotPixels = 0;
    const QColor planningColor =
        HexColorCache::shared().color(view->state().cachedTagsById().value(planning).color);
    for (int x = rowRect.right() - 40; x < rowRect.right(); ++x) {
        if (test::near(image.pixelColor(x, rowRect.center().y()), planningColor, 40))
            ++dotPixels;
    }
    EXPECT_GE(dotPixels, 3);
}

// A search that finds nothing says so where the results would be.
TEST_P(FilesScreenshots, SearchingWithNoMatches) {
    seedVault();
    open(GetParam());
    QTest::keyClicks(view->sidebar()->searchField(), "zebra");
    ASSERT_TRUE(waitUntil([&] { return !view->state().isFiltering(); }));
    ASSERT_TRUE(view->sidebar()->showsResults());
    EXPECT_TRUE(view->state().filteredEntries().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return view->sidebar()->noMatchesLabel()->isVisible(); }));
    EXPECT_EQ(view->sidebar()->noMatchesLabel()->text(), "No matches");
    EXPECT_FALSE(view->sidebar()->resultsList()->isVisible() &&
                 view->sidebar()->resultsList()->model()->rowCount() > 0);
    const QImage image = test::settledGrab(*view);
    saveImage(image, "search-no-matches");
    expectColumns(image);
}

TEST_P(FilesScreenshots, FilteringByTag) {
    seedVault();
    open(GetParam());
    FilesScreenState& state = view->state();
    state.setItemExpanded("root:" + vault, true);
    state.setItemExpanded("dir:" + vault + "/plans", true);
    state.setFilterTagIds({planning});
    ASSERT_TRUE(waitUntil([&] { return !state.isFiltering(); }));
    ASSERT_TRUE(waitUntil([&] { return view->sidebar()->chipsRow()->isVisible(); }));
    // The search row's padding has finished shrinking.
    ASSERT_TRUE(waitUntil([&] { return !view->sidebar()->searchRowPadding().isRunning(); }));
    EXPECT_EQ(state.filteredEntries().size(), 2);
    EXPECT_EQ(view->sidebar()->tagFilterButton()->accessibleName(), "Filter files by tag, 1 active");
    expectColumns(save("tag-filter"));

    // The filter's picker lists the board's tags, the filtered one ticked.
    QTest::mouseClick(view->sidebar()->tagFilterButton(), Qt::LeftButton);
    TagPickerPopover* picker = view->sidebar()->tagPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->rowFor(planning));
    EXPECT_TRUE(picker->rowFor(planning)->isChecked());
    ASSERT_TRUE(waitUntil([&] { return picker->window()->isVisible(); }));
    save("tag-filter-picker", picker->window());

    // A second tag chosen in the picker: two chips, and only the files that
    // carry both tags.
    ASSERT_TRUE(picker->rowFor(research));
    QTest::mouseClick(picker->rowFor(research), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.filterTagIds().size() == 2; }));
    QPointer<QWidget> pickerWindow = picker->window();
    pickerWindow->close(); // the picker goes with its window
    ASSERT_TRUE(waitUntil([&] { return !state.isFiltering() && (!pickerWindow || !pickerWindow->isVisible()); }));
    ASSERT_TRUE(waitUntil([&] { return !view->sidebar()->searchRowPadding().isRunning(); }));
    EXPECT_EQ(view->sidebar()->tagFilterButton()->accessibleName(), "Filter files by tag, 2 active");
    QStringList shown;
    for (const FileEntry& entry : state.filteredEntries())
        shown << entry.id;
    EXPECT_EQ(shown, QStringList{"roadmap"});
    const QImage two = test::settledGrab(*view);
    saveImage(two, "tag-filter-two");
    expectColumns(two);
}

// A search result clicked: its file opens and its row shows selected.
TEST_P(FilesScreenshots, ASearchResultChosen) {
    seedVault();
    open(GetParam(), true);
    QTest::keyClicks(view->sidebar()->searchField(), "plan");
    ASSERT_TRUE(waitUntil([&] { return !view->state().isFiltering() && view->sidebar()->showsResults(); }));
    QListView* list = view->sidebar()->resultsList();
    ASSERT_EQ(list->model()->rowCount(), 2);
    const QModelIndex second = list->model()->index(1, 0);
    const QString id = view->state().filteredEntries().at(1).id;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    ASSERT_TRUE(waitUntil([&] { return view->state().selectedFileId() == id; }));
    EXPECT_TRUE(list->selectionModel()->isSelected(second));
    ASSERT_TRUE(waitUntil([&] {
        const auto* editor = view->findChild<MarkdownTextEditor*>();
        return editor && editor->currentText().startsWith("# Hiring");
    }));
    save("searching-selected");
}

// The sidebar's add menu, opened by its button, with "New file" open on the
// folders a file can go to.
TEST_P(FilesScreenshots, TheAddMenuWithItsFolders) {
    seedVault();
    open(GetParam());
    InteractiveButton* add = view->sidebar()->addButton();
    QMenu* menu = view->sidebar()->addMenu();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* newFile = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "New file")
            newFile = action;
    ASSERT_TRUE(newFile && newFile->menu()) << "one folder with subfolders offers them";
    // By the keys: down to "New file", then right into its folders.
    while (menu->activeAction() != newFile) {
        const QAction* before = menu->activeAction();
        QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_NE(menu->activeAction(), before) << "Down moved nowhere";
    }
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return newFile->menu()->isVisible(); }, 3000));
    QImage image = test::settledGrab(*view);
    {
        QPainter painter(&image);
        for (QMenu* shown : {menu, newFile->menu()})
            painter.drawImage(view->mapFromGlobal(shown->pos()), shown->grab().toImage());
    }
    saveImage(image, "add-menu-new-file");
    menu->close();
}

// No file open in a vault with subfolders: the prompt's New file control is
// a menu of the folders, opened by a click.
TEST_P(FilesScreenshots, TheSelectAFilePromptWithItsNewFileMenu) {
    seedVault();
    open(GetParam(), true);
    FilesDetailPane* detail = view->detail();
    ASSERT_TRUE(waitUntil([&] { return detail->newFileControl() && detail->newFileControl()->isVisible(); }));
    EXPECT_FALSE(detail->showsOpenFile());
    EXPECT_FALSE(detail->showsNoFilesCard());
    InteractiveButton* control = detail->newFileControl();
    EXPECT_EQ(control->accessibleName(), QString::fromUtf8("New file in\u2026"));
    save("select-a-file");

    QMenu* menu = control->menu();
    ASSERT_TRUE(menu);
    QTest::mouseClick(control, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && !menu->actions().isEmpty(); }));
    QImage image = test::settledGrab(*view);
    {
        QPainter painter(&image);
        painter.drawImage(view->mapFromGlobal(menu->pos()), menu->grab().toImage());
    }
    saveImage(image, "select-a-file-new-file-menu");
    menu->close();
}

// Notes still indexed but no folder registered for new ones: the prompt's
// New file control is the button that adds a folder.
TEST_P(FilesScreenshots, TheSelectAFilePromptWithNoFolderOffersToAddOne) {
    addFile("ideas", "ideas.md", "Ideas", "# Ideas\n");
    store->folderManager().unregisterFolder(vault);
    open(GetParam(), true);
    FilesDetailPane* detail = view->detail();
    int asked = 0;
    detail->onAddFolder = [&] { ++asked; };
    ASSERT_TRUE(waitUntil([&] { return detail->newFileControl() && detail->newFileControl()->isVisible(); }));
    EXPECT_FALSE(detail->showsNoFilesCard());
    InteractiveButton* control = detail->newFileControl();
    EXPECT_EQ(control->text().toStdString(), "Add a folder");
    EXPECT_FALSE(control->menu());
    save("select-a-file-add-a-folder");
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
}

// The outline's row controls under the pointer, a row being renamed, and
// the menu of several selected files.
TEST_P(FilesScreenshots, RowControlsRenameAndBulkMenu) {
    seedVault();
    open(GetParam());
    FilesScreenState& state = view->state();
    state.setItemExpanded("root:" + vault, true);
    state.setItemExpanded("dir:" + vault + "/plans", true);
    state.applyOutlineState();
    ASSERT_TRUE(waitUntil([&] { return row("file:hiring").isValid(); }));

    const QPoint hiring = outline().visualRect(row("file:hiring")).center();
    // The pointer may rest there already from the other appearance's case,
    // and a move to where it is sends no event.
    QTest::mouseMove(outline().viewport(), QPoint(1, 1));
    QTest::mouseMove(outline().viewport(), hiring);
    ASSERT_TRUE(waitUntil([&] { return outline().hoveredIndex() == row("file:hiring"); }));
    ASSERT_TRUE(waitUntil([&] { return outline().actionsControl()->isVisible(); }));
    save("outline-hover");

    state.setEditingOutlineItemId(QStringLiteral("file:hiring"));
    state.applyOutlineState();
    ASSERT_TRUE(waitUntil([&] { return outline().editingIndex() == row("file:hiring"); }));
    save("outline-rename");
    state.setEditingOutlineItemId(std::nullopt);
    state.applyOutlineState();

    QList<QMenu*> menus;
    QObject::connect(&outline(), &FileTreeOutlineView::menuShown, [&](QMenu* menu) { menus << menu; });
    state.selectFile(*state.cachedFile("roadmap"));
    state.setSelectedFileIds({"roadmap", "hiring"});
    state.applyOutlineState();
    const QPoint at = outline().visualRect(row("file:hiring")).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, outline().viewport()->mapToGlobal(at));
    QApplication::sendEvent(outline().viewport(), &menuEvent);
    ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty() && menus.last()->isVisible(); }));
    QMenu* bulk = menus.last();
    EXPECT_TRUE(bulk->actions().first()->text().contains(QLatin1String("2"))) << "not the bulk menu";
    save("outline-bulk-menu", bulk);
    bulk->close();

    // One file's menu, and a root folder's, each from a right click on its row.
    state.setSelectedFileIds({"hiring"});
    state.applyOutlineState();
    for (const auto& [item, name] : {std::pair<QString, QString>{"file:hiring", "outline-file-menu"},
                                     {"root:" + vault, "outline-root-menu"}}) {
        SCOPED_TRACE(name.toStdString());
        const QPoint on = outline().visualRect(row(item)).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, on, outline().viewport()->mapToGlobal(on));
        const qsizetype shown = menus.size();
        QApplication::sendEvent(outline().viewport(), &rightClick);
        ASSERT_TRUE(waitUntil([&] { return menus.size() > shown && menus.last()->isVisible(); }));
        save(name, menus.last());
        menus.last()->close();
    }
}

// A note that is a named pipe: reading it waits until release() writes its
// text in, so a test holds the editor's read of it as long as it wants.
// Released at the latest when it goes, so no read is left waiting.
class HeldNote {
public:
    HeldNote(QString path, QByteArray text) : m_path(std::move(path)), m_text(std::move(text)) {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0644) == 0;
    }
    ~HeldNote() { release(); }
    bool made() const { return m_made; }
    // The writer waits for the reader on a thread of its own; the text goes
    // in once the read has opened the pipe.
    void release() {
        if (!m_made || m_released)
            return;
        m_released = true;
        std::thread([path = QFile::encodeName(m_path), text = m_text] {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd < 0)
                return;
            for (qsizetype done = 0; done < text.size();) {
                const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
        }).detach();
    }

private:
    QString m_path;
    QByteArray m_text;
    bool m_made = false;
    bool m_released = false;
};

// "Loading…" in the open note's header while the editor's read of it runs,
// and gone once the text is in.
TEST_P(FilesScreenshots, LoadingWhileTheReadRuns) {
    seedVault();
    HeldNote note(vault + "/plans/Launch checklist.md", "# Launch checklist\n\n- Write the release notes\n");
    ASSERT_TRUE(note.made());
    store->db().insertFileEntry(fileEntry("launch", vault, "plans/Launch checklist.md", "Launch checklist"));
    open(GetParam(), true);
    FilesScreenState& state = view->state();
    state.setItemExpanded("root:" + vault, true);
    state.setItemExpanded("dir:" + vault + "/plans", true);
    ASSERT_TRUE(waitUntil([&] { return state.cachedFile("launch").has_value(); }));
    state.selectFile(*state.cachedFile("launch"));
    state.revealInOutline(*state.cachedFile("launch"));

    FileHeaderBar* header = view->detail()->headerBar();
    ASSERT_TRUE(waitUntil([&] {
        return header->status()->text() == QStringLiteral("Loading\u2026") && header->statusOpacity().value() == 1.0;
    })) << header->status()->text().toStdString();
    auto* editor = view->findChild<MarkdownTextEditor*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isLoading());
    test::spin(60);
    const QImage image = view->grab().toImage();
    saveImage(image, "loading");
    // The status line is drawn in the tertiary colour, to the right of the title.
    const QRect status = QRect(header->status()->mapTo(view.data(), QPoint()), header->status()->size());
    const QColor ink = over(Theme::textTertiary().resolved(GetParam()), image.pixelColor(status.topLeft()));
    bool inked = false;
    for (int y = status.top(); y <= status.bottom() && !inked; ++y)
        for (int x = status.left(); x <= status.right() && !inked; ++x)
            inked = near(image.pixelColor(x, y), ink, 24);
    EXPECT_TRUE(inked) << "no \"Loading\u2026\" drawn in the header";

    note.release();
    ASSERT_TRUE(waitUntil([&] { return editor->currentText().startsWith("# Launch checklist"); }, 10000));
    EXPECT_FALSE(editor->isLoading());
    EXPECT_TRUE(waitUntil([&] { return header->statusOpacity().value() == 0.0; }));
}

INSTANTIATE_TEST_SUITE_P(Appearances, FilesScreenshots,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

} // namespace
