// The files screen driven offscreen: the search field, the tag filter's
// badge and names, inline rename, expansion across a re-index, drops and the
// empty states.
#include "FilesViewTestSupport.h"

#include "platform/Defaults.h"
#include "ui/board/TagPickerPopover.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/TagChip.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/files/EmptyStateGlyph.h"
#include "ui/files/FileHeaderBar.h"
#include "ui/files/FilesSidebarPane.h"
#include "ui/files/RowHoverFade.h"
#include "ui/files/SearchResultsModel.h"
#include "ui/files/SidebarMotion.h"
#include "ui/files/TagFilterControls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSignalSpy>

using namespace vantle;
using namespace vantle::test;

namespace {

class FilesViewGui : public FilesViewFixture {};

TEST_F(FilesViewGui, TypingSearchesAndEscapeTwiceClearsThenLeaves) {
    addFile("r", "plans/roadmap.md", "Roadmap");
    addFile("m", "meeting.md", "Meeting notes");
    FilesView& v = open();
    FilesSidebarPane& side = *v.sidebar();
    QLineEdit* field = side.searchField();
    EXPECT_EQ(field->accessibleName(), "Search files");
    EXPECT_EQ(side.clearButton()->accessibleName(), "Clear search");
    EXPECT_EQ(side.addButton()->accessibleName(), "Add folder or file");

    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, "   ");
    EXPECT_FALSE(side.showsResults()); // blanks keep the outline
    ASSERT_TRUE(waitUntil([&] { return !v.state().isFiltering(); }));
    EXPECT_EQ(v.state().filteredEntries().size(), 2);
    EXPECT_EQ(side.resultsList()->model()->rowCount(), 0); // nothing listed behind the outline
    field->clear();
    QTest::keyClicks(field, "ROAD");
    ASSERT_TRUE(waitUntil([&] { return !v.state().isFiltering(); }));
    EXPECT_TRUE(side.showsResults());
    EXPECT_TRUE(side.clearButton()->isVisible());
    ASSERT_EQ(side.resultsList()->model()->rowCount(), 1);
    EXPECT_EQ(side.resultsList()->model()->index(0, 0).data().toString(), "Roadmap");

    QTest::keyClicks(field, "zzz");
    ASSERT_TRUE(waitUntil([&] { return !v.state().isFiltering(); }));
    EXPECT_TRUE(side.noMatchesLabel()->isVisible());
    EXPECT_EQ(side.noMatchesLabel()->text(), "No matches");
    // Right under the search field, not in the middle of the empty list.
    const QPoint under = side.noMatchesLabel()->mapTo(&side, QPoint(0, 0));
    EXPECT_LT(under.y() - field->mapTo(&side, QPoint(0, field->height())).y(), 80) << under.y();
    // Its words too: the label is its own height, not stretched over the
    // empty pane with its text in the middle.
    EXPECT_LE(side.noMatchesLabel()->height(), side.noMatchesLabel()->sizeHint().height());

    QTest::keyClick(field, Qt::Key_Escape); // first: empties the field
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(v.state().searchQuery(), "");
    EXPECT_FALSE(side.showsResults());
    ASSERT_TRUE(waitUntil([&] { return !side.clearButton()->isVisible(); })); // after its fade
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(v.state().searchFieldFocused());

    QTest::keyClick(field, Qt::Key_Escape); // second: leaves it
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(v.state().searchFieldFocused());

    // Clicking a result opens the file; the clear button brings the outline back.
    QTest::keyClicks(field, "meet");
    ASSERT_TRUE(waitUntil([&] { return !v.state().isFiltering(); }));
    QListView* list = side.resultsList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(v.state().selectedFileId(), std::optional<QString>("m"));
    QTest::mouseClick(side.clearButton(), Qt::LeftButton);
    EXPECT_FALSE(side.showsResults());
}

// A search result shows the pointing hand while the pointer is on it, and
// its hover wash fades in and out over 0.15 s (at once under reduce motion).
TEST_F(FilesViewGui, SearchResultsTakeThePointingHandAndFadeTheirHover) {
    addFile("r", "plans/roadmap.md", "Roadmap");
    addFile("m", "meeting.md", "Meeting notes");
    FilesView& v = open();
    FilesSidebarPane& side = *v.sidebar();
    v.state().setSearchQuery("o");
    ASSERT_TRUE(waitUntil([&] { return !v.state().isFiltering() && side.showsResults(); }));
    QListView* list = side.resultsList();
    ASSERT_EQ(list->model()->rowCount(), 2);
    RowHoverFade* hover = side.resultsHover();
    const auto rowOf = [&](int row) { return list->visualRect(list->model()->index(row, 0)); };
    const QString first = list->model()->index(0, 0).data(SearchResultsModel::IdRole).toString();
    const QString second = list->model()->index(1, 0).data(SearchResultsModel::IdRole).toString();
    // A point of the row's wash, above its texts.
    const auto washAt = [&](int row) {
        const QImage shown = list->viewport()->grab().toImage();
        return shown.pixelColor(rowOf(row).center().x(), rowOf(row).top() + 3);
    };
    const QColor rest = washAt(0);

    QTest::mouseMove(list->viewport(), rowOf(0).center());
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(hover->hoveredKey(), first);
    AnimatedValue* fadeIn = hover->fadeOf(first);
    ASSERT_TRUE(fadeIn);
    ASSERT_TRUE(fadeIn->isRunning()) << "the wash comes at once";
    fadeIn->animation().setCurrentTime(75);
    const QColor halfway = washAt(0);
    EXPECT_GT(hover->strength(first), 0.2);
    EXPECT_LT(hover->strength(first), 0.8);
    fadeIn->animation().setCurrentTime(150);
    const QColor full = washAt(0);
    EXPECT_EQ(hover->strength(first), 1.0);
    EXPECT_NE(full, rest);
    const auto between = [](int a, int b, int c) { return (a <= b && b <= c) || (c <= b && b <= a); };
    EXPECT_TRUE(between(rest.lightness(), halfway.lightness(), full.lightness()) && halfway != full && halfway != rest)
        << rest.name().toStdString() << " " << halfway.name().toStdString() << " " << full.name().toStdString();

    // On to the next row: the first fades out as the second fades in.
    QTest::mouseMove(list->viewport(), rowOf(1).center());
    EXPECT_EQ(hover->hoveredKey(), second);
    ASSERT_TRUE(hover->fadeOf(first) && hover->fadeOf(first)->isRunning());
    EXPECT_EQ(hover->fadeOf(first)->target(), 0.0);
    hover->fadeOf(first)->animation().setCurrentTime(150);
    EXPECT_EQ(hover->strength(first), 0.0);
    EXPECT_EQ(washAt(0), rest);

    // Off the rows the list's own cursor comes back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_NE(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(hover->hoveredKey(), QString());

    // Under reduce motion the wash is there at once.
    ReduceMotion::shared().setDesktopAnimationsEnabled(false);
    QTest::mouseMove(list->viewport(), rowOf(0).center());
    EXPECT_EQ(hover->strength(first), 1.0);
    ReduceMotion::shared().setDesktopAnimationsEnabled(true);
}

TEST_F(FilesViewGui, TagFilterShowsChipsBadgeAndNamesTheCount) {
    const FileEntry a = addFile("a", "a.md", "A");
    const QString alpha = addTagTo("a", "alpha");
    const QString beta = addTagTo("a", "Beta");
    FilesView& v = open();
    FilesSidebarPane& side = *v.sidebar();
    TagFilterButton* button = side.tagFilterButton();
    EXPECT_EQ(button->accessibleName(), "Filter files by tag");
    EXPECT_FALSE(side.chipsRow()->isVisible());

    // The board's tag picker toggles tags in the filter and stays open.
    QTest::mouseClick(button, Qt::LeftButton);
    TagPickerPopover* picker = side.tagPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->rowFor(alpha));
    ASSERT_TRUE(picker->rowFor(beta));
    EXPECT_EQ(picker->rowFor(alpha)->nameLabel()->text(), "alpha");
    EXPECT_FALSE(picker->rowFor(alpha)->isChecked());
    QTest::mouseClick(picker->rowFor(alpha), Qt::LeftButton);
    EXPECT_EQ(v.state().filterTagIds(), QSet<QString>{alpha});
    EXPECT_EQ(button->accessibleName(), "Filter files by tag, 1 active");
    EXPECT_FALSE(button->showsBadge());
    EXPECT_TRUE(side.chipsRow()->isVisible());
    ASSERT_EQ(side.tagPicker(), picker);
    EXPECT_EQ(picker->model().selectedTagIds(), QSet<QString>{alpha});
    // Choosing a tag already in the filter takes it out; again puts it back.
    picker->model().choose(picker->rowFor(alpha)->tag());
    EXPECT_TRUE(v.state().filterTagIds().isEmpty());
    EXPECT_TRUE(picker->model().selectedTagIds().isEmpty());
    picker->model().choose(picker->rowFor(alpha)->tag());
    EXPECT_EQ(v.state().filterTagIds(), QSet<QString>{alpha});
    EXPECT_TRUE(picker->rowFor(alpha)->isChecked());

    v.state().toggleFilterTag(beta);
    EXPECT_TRUE(button->showsBadge());
    EXPECT_EQ(button->accessibleName(), "Filter files by tag, 2 active");
    // The chips row lays out on a later turn of the event loop.
    const auto shownChips = [&] {
        QList<TagChip*> shown;
        for (TagChip* chip : side.chipsRow()->findChildren<TagChip*>())
            if (!chip->isHidden())
                shown << chip;
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] {
        const QList<TagChip*> shown = shownChips();
        return shown.size() == 2 && shown[0]->x() != shown[1]->x();
    }));
    QList<TagChip*> chips = shownChips();
    std::sort(chips.begin(), chips.end(), [](auto* l, auto* r) { return l->x() < r->x(); });
    EXPECT_EQ(chips[0]->tag().name, "alpha"); // case ignored: Beta after alpha
    EXPECT_EQ(chips[1]->tag().name, "Beta");

    // An id without a tag counts but has no chip.
    v.state().toggleFilterTag("gone");
    EXPECT_EQ(button->accessibleName(), "Filter files by tag, 3 active");

    // Removing chips: the badge goes at one tag, the row at none.
    v.state().toggleFilterTag("gone");
    auto* remove = chips[1]->removeButton();
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->accessibleName(), "Remove tag Beta");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(button->showsBadge());
    v.state().toggleFilterTag(alpha);
    EXPECT_FALSE(side.chipsRow()->isVisible());
    EXPECT_EQ(button->accessibleName(), "Filter files by tag");
}

// The sidebar animation, its clock stepped by hand: eased over 150 ms, or
// landing at once under reduce motion.
class SidebarMotionGui : public FilesViewFixture, public ::testing::WithParamInterface<bool> {
public:
    void TearDown() override {
        Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), false);
        FilesViewFixture::TearDown();
    }
    bool reduced() const { return GetParam(); }

    // Where `value` stands halfway and at the end of its move from `from`
    // to `to`; under reduce motion it is there already.
    void expectMove(AnimatedValue& value, qreal from, qreal to, const char* what) {
        SCOPED_TRACE(what);
        if (reduced()) {
            EXPECT_FALSE(value.isRunning());
            EXPECT_DOUBLE_EQ(value.value(), to);
            return;
        }
        ASSERT_TRUE(value.isRunning());
        EXPECT_EQ(value.animation().duration(), 150);
        EXPECT_EQ(value.animation().easingCurve().type(), QEasingCurve::InOutQuad);
        value.animation().setCurrentTime(75);
        EXPECT_NEAR(value.value(), (from + to) / 2, 0.01);
        value.animation().setCurrentTime(150);
        EXPECT_FALSE(value.isRunning());
        EXPECT_DOUBLE_EQ(value.value(), to);
    }
};

TEST_P(SidebarMotionGui, FilterPaddingClearButtonAndOutlineSwapFollowTheSidebarAnimation) {
    addFile("r", "plans/roadmap.md", "Roadmap");
    const QString alpha = addTagTo("r", "alpha");
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), reduced());
    FilesView& v = open();
    FilesSidebarPane& side = *v.sidebar();
    QWidget* searchRow = side.searchField()->parentWidget()->parentWidget();
    EXPECT_EQ(searchRow->layout()->contentsMargins().bottom(), 8);

    // The search row's bottom padding shrinks while a tag filter is on.
    v.state().toggleFilterTag(alpha);
    expectMove(side.searchRowPadding(), 8, 4, "filter on");
    EXPECT_EQ(searchRow->layout()->contentsMargins().bottom(), 4);
    v.state().toggleFilterTag(alpha);
    expectMove(side.searchRowPadding(), 4, 8, "filter off");
    EXPECT_EQ(searchRow->layout()->contentsMargins().bottom(), 8);

    // Typing swaps to the results at once while the clear button fades in.
    QTest::keyClicks(side.searchField(), "road");
    EXPECT_TRUE(side.showsResults());
    EXPECT_TRUE(side.clearButton()->isVisible());
    expectMove(side.clearButtonOpacity(), 0, 1, "clear button in");

    // The clear button brings the outline back fading in, and fades out.
    QTest::mouseClick(side.clearButton(), Qt::LeftButton);
    EXPECT_EQ(v.state().searchQuery(), "");
    EXPECT_FALSE(side.showsResults());
    expectMove(side.outlineOpacity(), 0, 1, "outline back");
    expectMove(side.clearButtonOpacity(), 1, 0, "clear button out");
    EXPECT_FALSE(side.clearButton()->isVisible());
    EXPECT_FALSE(side.outline()->parentWidget()->graphicsEffect()->isEnabled()); // opaque: drawn directly

    // A rename from a result clears the search the same way.
    QTest::keyClicks(side.searchField(), "road");
    side.clearButtonOpacity().moveTo(1, false);
    v.state().renameFromSearchResult(*v.state().cachedFile("r"));
    EXPECT_FALSE(side.showsResults());
    expectMove(side.outlineOpacity(), 0, 1, "outline after a rename");
}

TEST_P(SidebarMotionGui, ErasingTheQueryByTypingSwapsAtOnce) {
    addFile("r", "roadmap.md", "Roadmap");
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), reduced());
    FilesView& v = open();
    FilesSidebarPane& side = *v.sidebar();
    QTest::keyClicks(side.searchField(), "ro");
    ASSERT_TRUE(side.showsResults());
    QTest::keyClick(side.searchField(), Qt::Key_Backspace);
    QTest::keyClick(side.searchField(), Qt::Key_Backspace);
    EXPECT_EQ(v.state().searchQuery(), "");
    EXPECT_FALSE(side.showsResults());
    EXPECT_FALSE(side.outlineOpacity().isRunning());
    EXPECT_DOUBLE_EQ(side.outlineOpacity().value(), 1.0);
}

TEST_P(SidebarMotionGui, TheHeadersUnsavedDotAndStatusFadeInAndOut) {
    addFile("plan", "plan.md", "Plan", "# Plan\n");
    Defaults::standard().setBool(QString::fromLatin1(ReduceMotion::kDefaultsKey), reduced());
    FilesView& v = open();
    v.state().selectFile(*v.state().cachedFile("plan"));
    ASSERT_TRUE(waitUntil([&] { return v.detail()->showsOpenFile(); }));
    FileHeaderBar& header = *v.detail()->headerBar();
    ASSERT_TRUE(waitUntil([&] { return !header.status()->isVisible(); }));

    header.setEditorDirty(true);
    EXPECT_TRUE(header.dirtyDot()->isVisible());
    EXPECT_TRUE(header.status()->isVisible());
    expectMove(header.dirtyDotOpacity(), 0, 1, "dot in");
    expectMove(header.statusOpacity(), 0, 1, "Saving in");
    EXPECT_FALSE(header.dirtyDot()->graphicsEffect()->isEnabled()); // opaque: drawn directly

    // Saved: both stay on show while they fade, with their text, then go.
    header.setEditorDirty(false);
    if (!reduced()) {
        EXPECT_TRUE(header.dirtyDot()->isVisible());
        EXPECT_EQ(header.status()->text(), "Saving\u2026");
    }
    expectMove(header.dirtyDotOpacity(), 1, 0, "dot out");
    expectMove(header.statusOpacity(), 1, 0, "Saving out");
    EXPECT_FALSE(header.dirtyDot()->isVisible());
    EXPECT_FALSE(header.status()->isVisible());

    // Typing again halfway through the fade out turns it back from there.
    header.setEditorDirty(true);
    expectMove(header.dirtyDotOpacity(), 0, 1, "dot in again");
    header.setEditorDirty(false);
    if (!reduced()) {
        header.dirtyDotOpacity().animation().setCurrentTime(75);
        header.setEditorDirty(true);
        EXPECT_TRUE(header.dirtyDot()->isVisible());
        EXPECT_NEAR(header.dirtyDotOpacity().value(), 0.5, 0.01);
        expectMove(header.dirtyDotOpacity(), 0.5, 1, "dot back");
    }
}

INSTANTIATE_TEST_SUITE_P(Motion, SidebarMotionGui, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "reduced" : "eased"; });

TEST_F(FilesViewGui, RenameFieldTakesReturnAndEscapeAndIgnoresFocusLoss) {
    addFile("n", "notes.md", "Notes");
    FilesView& v = open();
    QStringList committed;
    v.state().operations().commitRename = [&](const FileOutlineItem& item, const QString& name) {
        committed << item.id() + "=" + name;
    };
    v.state().revealInOutline(*v.state().cachedFile("n"));
    // A closed field is hidden at once and deleted later.
    auto field = [&]() -> RenameField* {
        for (RenameField* f : outline().viewport()->findChildren<RenameField*>())
            if (f->isVisible())
                return f;
        return nullptr;
    };

    v.state().setEditingOutlineItemId(QStringLiteral("file:n"));
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text(), "notes.md"); // the whole name, extension included
    ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    EXPECT_EQ(field()->selectedText(), "notes"); // typing replaces the name, not its extension
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(v.state().editingOutlineItemId());
    test::spin(20);
    EXPECT_FALSE(field());
    EXPECT_TRUE(committed.isEmpty());

    v.state().setEditingOutlineItemId(QStringLiteral("file:n"));
    ASSERT_TRUE(waitUntil([&] { return field() && field()->hasFocus(); }));
    field()->selectAll();
    QTest::keyClicks(field(), "Ideas");
    v.sidebar()->searchField()->setFocus(); // focus leaves: nothing happens
    ASSERT_TRUE(waitUntil([&] { return !field()->hasFocus(); }));
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(v.state().editingOutlineItemId(), std::optional<QString>("file:n"));
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(committed, QStringList{"file:n=Ideas"});
    EXPECT_FALSE(v.state().editingOutlineItemId());
}

TEST_F(FilesViewGui, ExpansionAndSelectionSurviveAReindex) {
    addFile("d1", "docs/one.md", "One");
    addFile("d2", "docs/deeper/two.md", "Two");
    FilesView& v = open();
    const QModelIndex root = row("root:" + vault);
    ASSERT_TRUE(root.isValid());
    EXPECT_FALSE(outline().isExpanded(root));

    // Chevron clicks expand and write the screen's set.
    auto clickChevron = [&](const QModelIndex& index) {
        const OutlineRowGeometry g =
            OutlineRowGeometry::of(outline().visualRect(index), *outline().outlineModel()->itemAt(index));
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, {}, g.chevron.center());
    };
    clickChevron(root);
    const QModelIndex docs = row("dir:" + vault + "/docs");
    clickChevron(docs);
    EXPECT_TRUE(v.state().expandedOutlineIds().contains("dir:" + vault + "/docs"));
    const FileOutlineItem* docsItem = outline().outlineModel()->itemAt(docs);

    // Typing selects by name; a folder row selects no file.
    outline().setFocus();
    QTest::keyClicks(&outline(), "deep");
    EXPECT_EQ(outline().currentIndex(), row("dir:" + vault + "/docs/deeper"));
    EXPECT_TRUE(v.state().selectedFileIds().isEmpty());

    // A click on a file selects and opens it.
    const QModelIndex one = row("file:d1");
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, {}, outline().visualRect(one).center());
    EXPECT_EQ(v.state().selectedFileId(), std::optional<QString>("d1"));
    ASSERT_TRUE(waitUntil([&] { return v.detail()->showsOpenFile(); }));

    // A file appears behind the screen's back: the store's observation reloads it.
    const int before = v.state().appliedSnapshots();
    addFile("d3", "docs/three.md", "Three");
    waitForReload(before);
    ASSERT_TRUE(waitUntil([&] { return row("file:d3").isValid(); }));
    EXPECT_TRUE(outline().isExpanded(row("root:" + vault)));
    EXPECT_TRUE(outline().isExpanded(row("dir:" + vault + "/docs")));
    EXPECT_EQ(outline().outlineModel()->itemAt(row("dir:" + vault + "/docs")), docsItem); // same object
    EXPECT_TRUE(outline().selectionModel()->isSelected(row("file:d1")));
    EXPECT_EQ(v.state().selectedFileIds(), QSet<QString>{"d1"});

    // The keys moved on to a folder stay there through the next reload.
    QTest::keyClick(&outline(), Qt::Key_Up);
    ASSERT_EQ(outline().currentIndex(), row("dir:" + vault + "/docs/deeper"));
    const int again = v.state().appliedSnapshots();
    addFile("d4", "docs/four.md", "Four");
    waitForReload(again);
    ASSERT_TRUE(waitUntil([&] { return row("file:d4").isValid(); }));
    EXPECT_EQ(outline().currentIndex(), row("dir:" + vault + "/docs/deeper"));
    EXPECT_TRUE(outline().selectionModel()->isSelected(row("dir:" + vault + "/docs/deeper"))); // and shows
}

// The buttons a row draws are named widgets for assistive technology, on
// the hovered row or else the current one, and pressing them acts.
TEST_F(FilesViewGui, RowButtonsAreNamedAndPressable) {
    addFile("d1", "docs/one.md", "One");
    open();
    QStringList created;
    OutlineRowActions actions = outline().rowActions();
    actions.createFileIn = [&](const QString& path) { created << path; };
    outline().setRowActions(actions);
    QList<QMenu*> menus;
    QObject::connect(&outline(), &FileTreeOutlineView::menuShown, [&](QMenu* menu) { menus << menu; });

    const auto nameOf = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    // The press action clicks after a short delay, as an animated click.
    const auto press = [](QAbstractButton* button) {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(clicked.wait(2000));
    };
    const auto hover = [&](const QModelIndex& index) {
        QMouseEvent move(QEvent::MouseMove, QPointF(outline().visualRect(index).center()),
                         outline().viewport()->mapToGlobal(QPointF(outline().visualRect(index).center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(outline().viewport(), &move);
    };

    const QModelIndex root = row("root:" + vault);
    hover(root);
    ASSERT_EQ(outline().hoveredIndex(), root);
    const OutlineRowGeometry g =
        OutlineRowGeometry::of(outline().visualRect(root), *outline().outlineModel()->itemAt(root));
    EXPECT_TRUE(outline().chevronControl()->isVisible());
    EXPECT_EQ(nameOf(outline().chevronControl()), "Expand");
    EXPECT_EQ(nameOf(outline().newFileControl()), "New file here");
    EXPECT_EQ(nameOf(outline().actionsControl()), "Actions");
    EXPECT_EQ(outline().newFileControl()->geometry(), g.plus);
    EXPECT_EQ(outline().actionsControl()->geometry(), g.actions);

    // Pressed as a screen reader does: the pointer gone, on the current row.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&outline(), &leave);
    ASSERT_FALSE(outline().hoveredIndex().isValid());
    outline().setCurrentIndex(root);
    press(outline().chevronControl());
    EXPECT_TRUE(outline().isExpanded(root));
    EXPECT_EQ(nameOf(outline().chevronControl()), "Collapse");
    press(outline().newFileControl());
    EXPECT_EQ(created, QStringList{vault});
    press(outline().actionsControl());
    ASSERT_EQ(menus.size(), 1);
    menus.first()->close();

    // A file row has no chevron and no "New file here", only "Actions".
    outline().setCurrentIndex(row("dir:" + vault + "/docs"));
    press(outline().chevronControl());
    ASSERT_TRUE(outline().isExpanded(row("dir:" + vault + "/docs")));
    const QModelIndex one = row("file:d1");
    hover(one);
    ASSERT_EQ(outline().hoveredIndex(), one);
    EXPECT_FALSE(outline().chevronControl()->isVisible());
    EXPECT_FALSE(outline().newFileControl()->isVisible());
    EXPECT_TRUE(outline().actionsControl()->isVisible());

    // With the pointer gone again, the current row has the named controls.
    QApplication::sendEvent(&outline(), &leave);
    EXPECT_FALSE(outline().hoveredIndex().isValid());
    EXPECT_TRUE(outline().newFileControl()->isVisible());
    EXPECT_EQ(nameOf(outline().chevronControl()), "Collapse");
}

TEST_F(FilesViewGui, DropsAreShownExactlyWhereTheyLand) {
    addFile("f", "f.md", "F");
    if (!store->favorites().isFavoriteFile("f"))
        store->favorites().toggleFile("f");
    open();
    EXPECT_EQ(outline().outlineModel()->supportedDragActions(), Qt::CopyAction); // never a move out
    QList<QUrl> imported;
    QString into;
    outline().onImportURLs = [&](const QList<QUrl>& urls, const QString& dir) {
        imported = urls;
        into = dir;
    };
    auto mime = [](const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return std::unique_ptr<QMimeData>(data);
    };
    auto dragOver = [&](const QModelIndex& index, QMimeData* data) {
        const QPointF at = outline().visualRect(index).center();
        // The application delivers moves only to the widget a drag entered.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(outline().viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(outline().viewport(), &move);
        return std::make_pair(move.isAccepted(), move.dropAction());
    };
    const auto md = mime({"/tmp/new.md", "/tmp/pic.png"});
    ASSERT_TRUE(row("fav:f").isValid());
    EXPECT_FALSE(dragOver(row("favroot"), md.get()).first);
    EXPECT_FALSE(dragOver(row("fav:f"), md.get()).first); // no copy shown where the drop would be refused
    EXPECT_EQ(outline().dropHighlight(), nullptr);
    const auto [accepted, action] = dragOver(row("root:" + vault), md.get());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_EQ(outline().dropHighlight(), outline().outlineModel()->itemAt(row("root:" + vault)));
    const auto png = mime({"/tmp/pic.png"});
    EXPECT_FALSE(dragOver(row("root:" + vault), png.get()).first);

    dragOver(row("root:" + vault), md.get());
    QDropEvent drop(outline().visualRect(row("root:" + vault)).center(), Qt::CopyAction | Qt::MoveAction,
                    md.get(), Qt::LeftButton, {});
    QApplication::sendEvent(outline().viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(imported.size(), 2); // unfiltered
    EXPECT_EQ(into, vault);
    EXPECT_EQ(outline().dropHighlight(), nullptr);
}

TEST_F(FilesViewGui, EmptyStatesFollowTheIndexAndTheFolders) {
    FilesView& v = open();
    FilesDetailPane& detail = *v.detail();
    EXPECT_TRUE(detail.showsNoFilesCard());
    QTest::mouseClick(detail.backToBoardButton(), Qt::LeftButton);
    EXPECT_EQ(store->pendingSection(), std::optional<AppSection>(AppSection::board));

    // The first indexed file turns the card into the prompt; one folder
    // without subfolders gives the button.
    int before = v.state().appliedSnapshots();
    addFile("x", "x.md", "X");
    waitForReload(before);
    ASSERT_TRUE(waitUntil([&] { return !detail.showsNoFilesCard(); }));
    ASSERT_TRUE(detail.newFileControl());
    EXPECT_EQ(detail.newFileControl()->accessibleName(), "New file");

    // The glyph jumps on each click and sprays on the fifth: the shared
    // burst of eleven stars, over the prompt around it so they fly past
    // the glyph's own box.
    EmptyStateGlyph* glyph = detail.promptGlyph();
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(glyph, Qt::LeftButton, {}, glyph->glyphRect().center().toPoint());
    EXPECT_FALSE(glyph->isSpraying());
    QTest::mouseClick(glyph, Qt::LeftButton, {}, glyph->glyphRect().center().toPoint());
    EXPECT_EQ(v.state().glyphJumpTick(), 5);
    EXPECT_TRUE(glyph->isSpraying());
    ParticleSpray* spray = glyph->sprayLayer();
    ASSERT_TRUE(spray);
    EXPECT_EQ(spray->activeBursts(), 1);
    EXPECT_EQ(spray->parentWidget(), glyph->parentWidget());
    EXPECT_EQ(spray->geometry(), glyph->parentWidget()->rect());

    // A subfolder makes it the folder menu.
    QDir().mkpath(vault + "/sub");
    before = v.state().appliedSnapshots();
    v.state().refreshFileData();
    waitForReload(before);
    test::spin(10);
    EXPECT_EQ(detail.newFileControl()->accessibleName(), "New file in\u2026");
}

} // namespace

namespace {

QMenu* submenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text().remove(u'&') == QString(title).remove(u'&'))
            return action->menu();
    }
    return nullptr;
}

} // namespace

TEST_F(FilesViewGui, RowMenusKeepTheSelectionAndShowNamesAsTyped) {
    addFile("a", "a.md", "A");
    addFile("b", "b.md", "B");
    addFile("c", "Q&A/c.md", "C");
    addFile("d", "Q&A/deep/d.md", "D");
    addTagTo("a", "R&D");
    open();
    view->state().setItemExpanded("root:" + vault, true);
    view->state().setItemExpanded("dir:" + vault + "/Q&A", true);
    QList<QMenu*> menus;
    QObject::connect(&outline(), &FileTreeOutlineView::menuShown, [&](QMenu* menu) { menus << menu; });
    const auto rightClick = [&](const QString& id) {
        const QPoint at = outline().visualRect(row(id)).center();
        QTest::mousePress(outline().viewport(), Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, outline().viewport()->mapToGlobal(at));
        QApplication::sendEvent(outline().viewport(), &menuEvent);
        QTest::mouseRelease(outline().viewport(), Qt::RightButton, Qt::NoModifier, at);
        return menus.isEmpty() ? nullptr : menus.takeLast();
    };

    view->state().selectFile(*view->state().cachedFile("a"));
    view->state().setSelectedFileIds({"a", "b"});
    view->state().applyOutlineState();
    // A tag made on the board after the screen's last reload.
    store->findOrCreateTag(QStringLiteral("Fresh"), QStringLiteral("#ff0000"));

    QMenu* bulk = rightClick("file:b");
    ASSERT_TRUE(bulk);
    QMenu* tagMenu = submenu(bulk, "Tag 2 with\u2026");
    ASSERT_TRUE(tagMenu);
    EXPECT_EQ(shownTexts(tagMenu), QStringList({"Fresh", "R&D"}));
    bulk->close();

    // An unselected row's own menu; the selection and the open file stay.
    QMenu* single = rightClick("file:c");
    ASSERT_TRUE(single);
    EXPECT_EQ(view->state().selectedFileIds(), QSet<QString>({"a", "b"}));
    EXPECT_EQ(view->state().selectedFileId(), "a");
    QMenu* moveTo = submenu(single, "Move to");
    ASSERT_TRUE(moveTo);
    // The file's own folder is left out, "&" shows as typed, straight quotes.
    QMenu* notes = submenu(moveTo, "Notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(shownTexts(notes), QStringList({"In \"Notes\"", "Q&A"}));
    QMenu* qa = submenu(notes, "Q&A");
    ASSERT_TRUE(qa);
    EXPECT_EQ(shownTexts(qa), QStringList({"deep"}));
    single->close();
}
