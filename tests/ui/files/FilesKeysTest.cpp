// The files sidebar by keyboard alone: from the search field into its
// results and open one; expand a whole folder with "*"; open a note from
// the outline into the editor; the row menu by Shift+F10; where the keys
// go after a row is trashed.
#include "FilesViewTestSupport.h"

#include "support/FocusRingCheck.h"
#include "ui/components/ContextMenuKey.h"
#include "ui/editor/MarkdownEditorPane.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

using namespace vantle;
using namespace vantle::test;

namespace {

class SidebarKeys : public FilesViewFixture {
protected:
    // What the list shows of one row.
    static QImage rowImage(QListView* list, int row) {
        return seenInWindow(list->viewport()).copy(list->visualRect(list->model()->index(row, 0)));
    }
    // Gives the outline the keys, as Tab would, on the row `id`.
    void keysOnRow(const QString& id) {
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        outline().setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return outline().hasFocus(); }));
        ASSERT_TRUE(row(id).isValid()) << id.toStdString();
        outline().selectionModel()->setCurrentIndex(row(id), QItemSelectionModel::NoUpdate);
    }
};

TEST_F(SidebarKeys, SearchResultsAreReachedAndOpenedByKeys) {
    addFile("a", "alpha.md", "Alpha plan");
    addFile("b", "beta.md", "Beta plan");
    addFile("g", "gamma.md", "Gamma");
    FilesView& v = open();
    FilesSidebarPane& side = *v.sidebar();
    QLineEdit* field = side.searchField();
    QListView* list = side.resultsList();
    field->setFocus(Qt::ShortcutFocusReason);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, "plan");
    ASSERT_TRUE(waitUntil([&] { return !v.state().isFiltering() && list->model()->rowCount() == 2; }));
    spin(30);
    const QImage plainRow = rowImage(list, 0);

    // Down goes from the field to the first result, drawn as chosen.
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(list->selectionModel()->isSelected(list->currentIndex()));
    spin(30);
    EXPECT_GT(pixelsThatDiffer(plainRow, rowImage(list, 0)), 40);
    EXPECT_FALSE(v.state().selectedFileId()); // choosing is not opening
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(v.state().selectedFileId(), std::optional<QString>("b"));
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(v.state().selectedFileId(), std::optional<QString>("a"));

    // Tab from the field reaches the results too, with the keys' ring on a row.
    field->setFocus(Qt::ShortcutFocusReason);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    list->setCurrentIndex(list->model()->index(1, 0));
    list->selectionModel()->clearSelection();
    spin(30);
    const QImage unfocused = rowImage(list, 1);
    for (int tabs = 0; tabs < 5 && !list->hasFocus(); ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->currentIndex().row(), 1);
    spin(30);
    EXPECT_GT(pixelsThatDiffer(unfocused, rowImage(list, 1)), 40);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(v.state().selectedFileId(), std::optional<QString>("b"));
}

// What a screen reader hears of a list's rows: the names of those that
// read as focused.
QStringList focusedRows(QAbstractItemView* view) {
    QStringList names;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    for (int i = 0; list && i < list->childCount(); ++i) {
        if (QAccessibleInterface* row = list->child(i); row && row->state().focused)
            names << row->text(QAccessible::Name);
    }
    return names;
}

// The outline's rows and the search results read as focused only while
// their list has the keys; when the keys come back, so does the row they
// were on.
// The search field is borderless in its capsule: the capsule rings it while
// it has the keys, in both appearances.
TEST_F(SidebarKeys, TheSearchFieldShowsItsRingWhileItHasTheKeys) {
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        FilesView& v = open(scheme);
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        QLineEdit* field = v.sidebar()->searchField();
        QWidget* capsule = field->parentWidget();
        const auto ringPixels = [&] {
            spin(100);
            return ringColouredPixels(seenInWindow(capsule));
        };
        const int perimeter = 2 * (capsule->width() + capsule->height());
        EXPECT_LT(ringPixels(), perimeter / 4) << "a ring before the field has the keys";
        field->setFocus(Qt::BacktabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        EXPECT_GE(ringPixels(), perimeter / 2) << "no ring round the field with the keys";
        outline().setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return !field->hasFocus(); }));
        EXPECT_LT(ringPixels(), perimeter / 4) << "the ring stays after the keys went on";
    }
}

TEST_F(SidebarKeys, RowsReadAsFocusedOnlyWhileTheirListHasTheKeys) {
    addFile("a", "alpha.md", "Alpha plan");
    addFile("b", "beta.md", "Beta plan");
    FilesView& v = open();
    v.state().setItemExpanded("root:" + vault, true);
    v.state().applyOutlineState();
    QLineEdit* field = v.sidebar()->searchField();
    QListView* results = v.sidebar()->resultsList();
    const struct {
        const char* list;
        std::function<void()> keysOnRow; // gives the list the keys on beta's row
        QAbstractItemView* view;
        QString row; // what that row is called
    } cases[] = {
        {"outline", [&] { keysOnRow("file:b"); }, &outline(), "beta"},
        {"results",
         [&] {
             field->setFocus(Qt::ShortcutFocusReason);
             QTest::keyClicks(field, "plan");
             QTest::keyClick(field, Qt::Key_Down);
             QTest::keyClick(results, Qt::Key_Down);
         },
         results, "Beta plan"},
    };
    for (const auto& c : cases) {
        c.keysOnRow();
        ASSERT_TRUE(c.view->hasFocus()) << c.list;
        EXPECT_EQ(focusedRows(c.view), QStringList{c.row}) << c.list;
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << c.list;
        EXPECT_EQ(focusedRows(c.view), QStringList{}) << c.list;
        c.view->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(focusedRows(c.view), QStringList{c.row}) << c.list << ": the keys came back elsewhere";
    }
}

// "*" opens the folder under the keys and every folder below it, listing
// their rows; the arrows and clicks go on working.
TEST_F(SidebarKeys, StarExpandsTheWholeFolder) {
    addFile("d", "one/two/three/deep.md", "Deep");
    addFile("x", "one/x.md", "X");
    addFile("t", "top.md", "Top");
    open();
    const QString root = "root:" + vault;
    keysOnRow(root);
    QTest::keyClick(&outline(), Qt::Key_Asterisk);
    spin(30);
    for (const QString& id : {root, "dir:" + vault + "/one", "dir:" + vault + "/one/two",
                              "dir:" + vault + "/one/two/three"}) {
        EXPECT_TRUE(outline().isExpanded(row(id))) << id.toStdString();
        EXPECT_TRUE(view->state().expandedOutlineIds().contains(id)) << id.toStdString();
    }
    for (const char* id : {"file:d", "file:x", "file:t"})
        EXPECT_FALSE(outline().visualRect(row(id)).isEmpty()) << id;
    // The keys move on through the listed rows, and a click still folds.
    QTest::keyClick(&outline(), Qt::Key_Down);
    EXPECT_EQ(outline().currentIndex(), row("dir:" + vault + "/one"));
    const QModelIndex one = row("dir:" + vault + "/one");
    QTest::keyClick(&outline(), Qt::Key_Left);
    EXPECT_FALSE(outline().isExpanded(one));
    EXPECT_TRUE(outline().visualRect(row("file:d")).isEmpty());
}

// Return on a note opens it and hands the editor the keys, the caret where
// the body starts; letters typed then go into the note, not to the outline.
TEST_F(SidebarKeys, ReturnOnANoteGivesTheEditorTheKeysAtTheBody) {
    const QString body = QStringLiteral("---\ntags: [work]\n---\n\n# Plan\n\nFirst line\n");
    addFile("p", "plan.md", "Plan", body);
    addFile("z", "zebra.md", "Zebra");
    open(ColorScheme::dark, true);
    view->state().setItemExpanded("root:" + vault, true);
    view->state().applyOutlineState();
    keysOnRow("file:p");
    QTest::keyClick(&outline(), Qt::Key_Return);
    auto* editor = view->findChild<MarkdownTextEditor*>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
    EXPECT_EQ(view->state().selectedFileId(), std::optional<QString>("p"));
    EXPECT_EQ(editor->textCursor().position(), body.indexOf("# Plan"));
    QTest::keyClicks(QApplication::focusWidget(), "z");
    EXPECT_EQ(editor->currentText(), QString(body).insert(body.indexOf("# Plan"), "z"));
    EXPECT_EQ(view->state().selectedFileId(), std::optional<QString>("p"));
}

// Shift+F10 opens the menu of the row the keys are on, as the Menu key does.
TEST_F(SidebarKeys, ShiftF10OpensTheRowsMenu) {
    ContextMenuKey::install(); // as the program has it
    addFile("a", "a.md", "A");
    addFile("b", "b.md", "B");
    open();
    view->state().setItemExpanded("root:" + vault, true);
    view->state().applyOutlineState();
    QList<QMenu*> menus;
    QObject::connect(&outline(), &FileTreeOutlineView::menuShown, [&](QMenu* menu) { menus << menu; });
    const auto byRow = [&](QMenu* menu) {
        const QRect at = outline().visualRect(row("file:b")).translated(outline().viewport()->mapToGlobal(QPoint()));
        return std::abs(menu->pos().y() - at.bottom()) <= at.height();
    };
    keysOnRow("file:b");
    QTest::keyClick(&outline(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 1);
    QMenu* menu = menus.takeLast();
    EXPECT_TRUE(shownTexts(menu).contains("Move to Trash"));
    EXPECT_TRUE(byRow(menu)) << menu->pos().y(); // by the row, not where the pointer is
    menu->close();
    // The Menu key reaches the view as the desktop sends it: a keyboard
    // context-menu event at the pointer, here over another row.
    const QPoint pointer = outline().visualRect(row("file:a")).center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, pointer, outline().viewport()->mapToGlobal(pointer));
    QApplication::sendEvent(outline().viewport(), &menuKey);
    ASSERT_EQ(menus.size(), 1);
    menu = menus.takeLast();
    EXPECT_TRUE(byRow(menu)) << menu->pos().y();
    menu->close();
}

// After a row is trashed by its menu, the keys and the selection go to the
// row below it (above it, for the last), which opens.
TEST_F(SidebarKeys, TrashingARowHandsTheKeysToItsNeighbour) {
    ContextMenuKey::install(); // as the program has it
    addFile("a", "a.md", "A");
    addFile("b", "b.md", "B");
    addFile("c", "c.md", "C");
    open();
    view->state().setItemExpanded("root:" + vault, true);
    view->state().applyOutlineState();
    QList<QMenu*> menus;
    QObject::connect(&outline(), &FileTreeOutlineView::menuShown, [&](QMenu* menu) { menus << menu; });
    const struct {
        QString trashed;
        QString neighbour;
    } steps[] = {{"b", "c"}, {"c", "a"}};
    for (const auto& step : steps) {
        keysOnRow("file:" + step.trashed);
        outline().selectionModel()->select(row("file:" + step.trashed), QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(view->state().selectedFileId(), std::optional<QString>(step.trashed));
        QTest::keyClick(&outline(), Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_EQ(menus.size(), 1);
        QMenu* menu = menus.takeLast();
        QAction* trash = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Move to Trash")
                trash = action;
        ASSERT_TRUE(trash);
        menu->close(); // as a menu closes before its action runs
        trash->trigger();
        ASSERT_TRUE(waitUntil([&] { return !row("file:" + step.trashed).isValid(); })) << step.trashed.toStdString();
        spin(30);
        EXPECT_EQ(outline().keysIndex(), row("file:" + step.neighbour)) << step.trashed.toStdString();
        EXPECT_TRUE(outline().selectionModel()->isSelected(row("file:" + step.neighbour)));
        EXPECT_EQ(view->state().selectedFileId(), std::optional<QString>(step.neighbour));
    }
}

} // namespace

namespace {

class OutlineInStep : public SidebarKeys {
protected:
    // The ids of the rows drawn as selected.
    QStringList selectedRows() {
        QStringList ids;
        for (const QModelIndex& index : outline().selectionModel()->selectedIndexes())
            ids << outline().outlineModel()->itemAt(index)->id();
        ids.sort();
        return ids;
    }
    // Opens `id` by the keys on its row, as Tab and the arrows leave it.
    void openByKeys(const QString& id) {
        keysOnRow("file:" + id);
        outline().selectionModel()->select(row("file:" + id), QItemSelectionModel::ClearAndSelect);
        ASSERT_EQ(view->state().selectedFileId(), std::optional<QString>(id));
    }
    void expectOneRowFor(const QString& id, const char* after) {
        EXPECT_EQ(view->state().selectedFileId(), std::optional<QString>(id)) << after;
        EXPECT_EQ(view->state().selectedFileIds(), QSet<QString>{id}) << after;
        EXPECT_EQ(selectedRows(), QStringList{"file:" + id}) << after;
    }
};

// Neither a search nor a tag filter that hides the open note opens another
// one or changes the selection, with the keys in the outline or in the
// field; once the filter is gone the outline shows the open note alone.
TEST_F(OutlineInStep, FilteringNeverOpensAnotherNote) {
    addFile("a", "alpha.md", "Alpha");
    addFile("b", "beta.md", "Beta");
    addFile("c", "chart.md", "Chart");
    const QString work = addTagTo("b", "work");
    open();
    view->state().setItemExpanded("root:" + vault, true);
    view->state().applyOutlineState();
    QLineEdit* field = view->sidebar()->searchField();
    const struct {
        const char* how;
        std::function<void()> filter;
        std::function<void()> clear;
    } cases[] = {
        {"typing in the search field",
         [&] {
             field->setFocus(Qt::ShortcutFocusReason);
             QTest::keyClicks(field, "c");
         },
         [&] { QTest::keyClick(field, Qt::Key_Escape); }},
        {"a tag filter",
         [&] { view->state().setFilterTagIds({work}); },
         [&] { view->state().setFilterTagIds({}); }},
    };
    for (const auto& step : cases) {
        openByKeys("a");
        step.filter();
        ASSERT_TRUE(waitUntil([&] { return !view->state().isFiltering() && !row("file:a").isValid(); }))
            << step.how;
        spin(30);
        EXPECT_EQ(view->state().selectedFileId(), std::optional<QString>("a")) << step.how;
        EXPECT_EQ(view->state().selectedFileIds(), QSet<QString>{"a"}) << step.how;
        step.clear();
        ASSERT_TRUE(waitUntil([&] { return !view->state().isFiltering() && row("file:a").isValid(); }))
            << step.how;
        spin(30);
        expectOneRowFor("a", step.how);
        EXPECT_EQ(outline().keysIndex(), row("file:a")) << step.how;
    }
}

// A new file, and a folder made and named, leave exactly one row selected:
// the open note's; a new file takes the keys with it, a named folder keeps
// them on its row.
TEST_F(OutlineInStep, NewFileAndNamedFolderKeepOneSelectedRow) {
    addFile("a", "alpha.md", "Alpha");
    addFile("b", "beta.md", "Beta");
    open();
    view->state().setItemExpanded("root:" + vault, true);
    view->state().applyOutlineState();
    openByKeys("a");

    // As a new file or a saved capture comes in: indexed, then opened and
    // shown in the outline.
    const int before = view->state().appliedSnapshots();
    addFile("n", "new.md", "New");
    ASSERT_TRUE(waitUntil([&] { return view->state().appliedSnapshots() > before && view->state().cachedFile("n"); }));
    view->state().selectFile(*view->state().cachedFile("n"));
    view->state().revealInOutline(*view->state().cachedFile("n"));
    const std::optional<QString> created = QStringLiteral("n");
    ASSERT_TRUE(waitUntil([&] { return row("file:n").isValid(); }));
    spin(30);
    expectOneRowFor(*created, "a new file");
    EXPECT_EQ(outline().currentIndex(), row("file:" + *created));

    keysOnRow("file:" + *created);
    store->issueFileCommand(BoardStore::FileCommand::Kind::newFolder);
    RenameField* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = outline().viewport()->findChild<RenameField*>();
        return field && field->hasFocus();
    }));
    EXPECT_EQ(field->selectedText(), field->text()); // a folder's whole name
    QTest::keyClicks(field, "Ideas");
    QTest::keyClick(field, Qt::Key_Return);
    const QString ideas = "dir:" + vault + "/Ideas";
    ASSERT_TRUE(waitUntil([&] { return row(ideas).isValid() && outline().currentIndex() == row(ideas); }));
    spin(100);
    expectOneRowFor(*created, "a named folder");
    EXPECT_TRUE(outline().hasFocus());
    EXPECT_EQ(outline().currentIndex(), row(ideas));
}

} // namespace
