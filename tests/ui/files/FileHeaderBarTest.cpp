// The open file's header on the screen: the linked-cards menu, the Share
// button and its shortcut, the unsaved-edits marks and the tag row.
#include "FilesViewTestSupport.h"
#include "support/SettledGrab.h"

#include "ui/board/TagPickerModel.h"
#include "ui/board/TagPickerPopover.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/StyledButton.h"
#include "ui/components/TagChip.h"
#include "ui/files/FileHeaderBar.h"
#include "ui/files/FileTagRow.h"
#include "ui/files/OutlineRowDelegate.h"
#include "ui/files/SidebarMotion.h"

#include <QDir>
#include <QLabel>
#include <QMenu>

using namespace vantle;
using namespace vantle::test;

namespace {

// Drives the open file's header with clicks and keys in a dark and a light run, and reads back
// what its labels, menus and buttons show. A test adds its note first and then calls openFile,
// which builds the view in the scheme from GetParam(), clicks its way to the note and hands back
// the header bar now on the screen. From there on, changes to links and tags go through the store
// and reach the header later, so the tests wait for the new text or chip count instead of reading
// it at once.
class Header : public FilesViewFixture, public ::testing::WithParamInterface<ColorScheme> {
public:
    // Opens the note as a person does: its folders unfolded in the outline
    // by their chevrons, then a click on its row.
    FileHeaderBar& openFile(const QString& id) {
        open(GetParam(), true);
        FilesScreenState& state = view->state();
        // The entry is dereferenced without a check, so the note must have been added before
        // openFile is called and be in the screen's cache once open() returns.
        const QString relativePath = state.cachedFile(id)->relativePath;
        // The wait looks the row up again by its id: a QModelIndex is only good until the model
        // changes, and unfolding may change it. A row that is already open is left alone, because
        // a click would fold it.
        const auto unfold = [&](const QString& rowId) {
            const QModelIndex index = row(rowId);
            EXPECT_TRUE(index.isValid()) << rowId.toStdString();
            if (!index.isValid() || outline().isExpanded(index))
                return;
            // The chevron is painted, not a widget that could be clicked, so its place comes from
            // the row's rectangle and its outline item.
            const OutlineRowGeometry g =
                OutlineRowGeometry::of(outline().visualRect(index), *outline().outlineModel()->itemAt(index));
            QTest::mouseClick(outline().viewport(), Qt::LeftButton, {}, g.chevron.center());
            EXPECT_TRUE(waitUntil([&] { return outline().isExpanded(row(rowId)); })) << rowId.toStdString();
        };
        // From the outside in: a row inside a folded parent has no rectangle on the screen, so
        // there would be nothing to click.
        unfold("root:" + vault);
        QString folder = vault;
        const QStringList parts = relativePath.split(u'/');
        // Stops before the last part, which is the file name. For "plans/Launch plan.md" it runs
        // once and unfolds "dir:<vault>/plans"; for "plan.md" it does not run. `folder` grows with
        // each step, so every id holds the full path.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            unfold("dir:" + (folder += u'/' + parts[i]));
        const QModelIndex note = row("file:" + id);
        EXPECT_TRUE(note.isValid());
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, {}, outline().visualRect(note).center());
        EXPECT_EQ(state.selectedFileId(), std::optional<QString>(id));
        EXPECT_TRUE(waitUntil([&] { return view->detail()->showsOpenFile(); }));
        return *view->detail()->headerBar();
    }

    // Finds the new card by its title, so a title may be used once in a test. When no card has it,
    // the test is marked failed and the id is empty.
    QString cardWithTitle(const QString& title) {
        const QString column = store->columns().last().id; // not the Inbox
        store->addCard(title, column, CardSource::manual);
        for (const Card& card : store->allCards()) {
            if (card.title == title)
                return card.id;
        }
        ADD_FAILURE() << "no card " << title.toStdString();
        return {};
    }

    void save(const QString& name) { saveScreenshot(name); }
};

// One card is linked before the note is opened and two after it, so the label is seen both as
// first filled and as it follows later links.
TEST_P(Header, LinkedCardsShareAndUnsavedMarks) {
    addFile("plan", "plans/Launch plan.md", "Launch plan", "# Launch plan\n");
    // 62 characters, over the limit for a menu row: its first 39, up to "every tea", and an
    // ellipsis are looked for in the menu below.
    const QString longTitle = QString("Write the migration guide for every team that ") + "uses the old API";
    // The ids keep this order, so cards[2] is "Review", the card chosen from the menu further
    // down.
    const QStringList cards{cardWithTitle("Ship the importer"), cardWithTitle(longTitle),
                            cardWithTitle("Review")};
    store->db().linkFile(cards[0], "plan", false);
    FileHeaderBar& header = openFile("plan");
    ASSERT_TRUE(waitUntil([&] { return header.linkedCardsButton()->isVisible(); }));
    EXPECT_EQ(header.linkedCardsLabel()->text(), "1 linked");
    store->db().linkFile(cards[1], "plan", false);
    store->db().linkFile(cards[2], "plan", false);
    ASSERT_TRUE(waitUntil([&] { return header.linkedCardsLabel()->text() == "3 linked"; }));
    EXPECT_EQ(header.linkedCardsButton()->accessibleName(), "3 linked cards");
    // Its words are secondary text, inside their menu button too.
    EXPECT_EQ(shownTextColor(header.linkedCardsLabel()), Theme::textSecondary().resolved(GetParam()));
    // Gives the layout time to take in the longer text; the widths read before that would belong
    // to "1 linked".
    test::spin(30);
    // The whole label fits its button.
    QWidget* label = header.linkedCardsLabel()->parentWidget();
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_EQ(header.title()->text(), "Launch plan");
    EXPECT_EQ(header.path()->toolTip(), vault + "/plans/Launch plan.md");
    EXPECT_EQ(header.shareButton()->toolTip(), "Share this file as a public URL");

    // Typing marks the file until the save.
    header.setEditorDirty(true);
    EXPECT_TRUE(header.dirtyDot()->isVisible());
    EXPECT_EQ(header.dirtyDot()->accessibleName(), "Unsaved changes");
    test::spin(30);
    // The dot sits right after the title, not at the far end of the row.
    const QRect title = header.title()->geometry();
    // The right edge is taken as x plus width, since QRect::right() lies one pixel short of it.
    EXPECT_LE(header.dirtyDot()->x() - (title.x() + title.width()), 8);
    EXPECT_EQ(header.status()->text(), "Saving\u2026");
    EXPECT_EQ(shownTextColor(header.status()), Theme::warningText().resolved(GetParam()));
    // Both marks fade in. The wait for full opacity keeps a half-faded state out of the
    // screenshot.
    ASSERT_TRUE(waitUntil(
        [&] { return header.dirtyDotOpacity().value() == 1.0 && header.statusOpacity().value() == 1.0; }));
    save("header-unsaved");
    header.setEditorDirty(false);
    // Both fade out, then leave the row.
    EXPECT_EQ(header.dirtyDotOpacity().target(), 0.0);
    // A target jumps to 0 as soon as the edits are saved, while the opacity runs down over time.
    // So the targets are read right away and the hidden widgets are waited for.
    EXPECT_EQ(header.statusOpacity().target(), 0.0);
    EXPECT_TRUE(waitUntil([&] { return !header.dirtyDot()->isVisible() && !header.status()->isVisible(); }));

    // The menu opened by its button, as a person does.
    QMenu* menu = header.linkedCardsButton()->menu();
    QTest::mouseClick(header.linkedCardsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    saveImage(test::settledGrab(*menu), "header-linked-cards-menu");
    menu->close();

    // A card of the menu: the board shows it selected.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction* action : menu->actions())
        titles.append(action->text());
    EXPECT_TRUE(titles.contains(longTitle.left(39) + "\u2026")) << titles.join(" | ").toStdString();
    EXPECT_TRUE(titles.contains("Review"));
    for (QAction* action : menu->actions()) {
        if (action->text() == "Review")
            action->trigger();
    }
    EXPECT_EQ(store->pendingSection(), AppSection::board);
    EXPECT_EQ(store->selectedCardId(), cards[2]);

    // Ctrl+Shift+S opens the share popover of the open file.
    QStringList shared;
    // Stands in for the real share content and notes which file it was asked for. The fixed size
    // gives the popover something to lay itself out around.
    header.setSharePopoverFactory([&](const FileEntry& entry, QWidget*) -> QWidget* {
        shared.append(entry.relativePath);
        auto* content = new QLabel("share");
        content->setFixedSize(200, 80);
        return content;
    });
    // Qt delivers a shortcut only in the active window, so without this the key press could go
    // unheard.
    view->activateWindow();
    QTest::keyClick(view.data(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // One entry, so the key press asked for the content exactly once and for the note that is
    // open.
    EXPECT_EQ(shared, QStringList{"plans/Launch plan.md"});
    EXPECT_TRUE(header.isSharePopoverShown());
}

// In an action's text a single & marks the next letter as its shortcut and && stands for one &. A
// title must therefore be escaped to appear as typed: "R&D plan" is held as "R&&D plan", and
// "Q&&A" needs four.
TEST_P(Header, LinkedCardTitlesShowAnAmpersandAsTyped) {
    addFile("plan", "plan.md", "Plan", "# Plan\n");
    store->db().linkFile(cardWithTitle("R&D plan"), "plan", false);
    store->db().linkFile(cardWithTitle("Q&&A"), "plan", false);
    FileHeaderBar& header = openFile("plan");
    ASSERT_TRUE(waitUntil([&] { return header.linkedCardsLabel()->text() == "2 linked"; }));
    QMenu* menu = header.linkedCardsButton()->menu();
    // Sent by hand, so the rows are there to read without the menu popping up.
    emit menu->aboutToShow();
    QStringList shown = shownTexts(menu);
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Q&&A", "R&D plan"}));
    // Unescaped, "R&D plan" would give Alt+D here.
    for (QAction* action : menu->actions())
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
}

TEST_P(Header, TagRowAddsThroughThePickerAndRemovesByChip) {
    addFile("plan", "plan.md", "Plan", "# Plan\n");
    const QString alpha = addTagTo("plan", "alpha");
    // Beta is in the index but not on the note, so the picker can offer it while its selection
    // starts with alpha alone.
    const QString beta = store->db().findOrCreateTagIds({"beta"}).first();
    FileHeaderBar& header = openFile("plan");
    FileTagRow* row = header.tagRow();
    ASSERT_TRUE(waitUntil([&] { return row->chips().size() == 1; }));

    QTest::mouseClick(row->addButton(), Qt::LeftButton);
    ASSERT_TRUE(row->picker());
    auto* picker = qobject_cast<TagPickerPopover*>(row->picker()->content());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->model().selectedTagIds(), QSet<QString>{alpha});
    picker->model().choose(Tag{beta, "beta", "#00aa00", 0});
    ASSERT_TRUE(waitUntil([&] { return row->chips().size() == 2; }));
    EXPECT_EQ(picker->model().selectedTagIds(), (QSet<QString>{alpha, beta}));
    EXPECT_TRUE(row->picker()->isVisible()); // the picker stays open
    // The index and the chips could be right while the note was not written, so the file itself is
    // read: a tag is a line of the list in its frontmatter.
    const QString text = QString::fromUtf8([&] {
        QFile file(vault + "/plan.md");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    EXPECT_TRUE(text.contains("  - beta\n")) << text.toStdString();
    save("header-tags");

    row->picker()->close();
    // The first chip is alpha's; the check below finds beta as the tag that is left.
    QTest::mouseClick(row->chips().first()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->chips().size() == 1; }));
    EXPECT_EQ(store->db().fetchTags("plan").first().name, "beta");
}

// "+ tag" is the shared property button: the same pill, hover wash and
// popover as the inspector's tag control, opened and closed by its click.
TEST_P(Header, AddTagIsThePropertyButton) {
    addFile("plan", "plan.md", "Plan", "# Plan\n");
    FileHeaderBar& header = openFile("plan");
    FileTagRow* row = header.tagRow();
    // Going by way of QObject makes this a check at run time, whatever type addButton() is
    // declared to return.
    auto* add = qobject_cast<PropertyButton*>(static_cast<QObject*>(row->addButton()));
    ASSERT_TRUE(add) << "not the shared property button";
    EXPECT_EQ(add->accessibleName(), "Add tag");
    EXPECT_GE(add->height(), PropertyButton::kMinimumHeight);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(row->picker());
    EXPECT_EQ(add->popover(), row->picker());
    EXPECT_TRUE(qobject_cast<TagPickerPopover*>(row->picker()->content()));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !row->picker(); })) << "a second click leaves the picker open";
    // Closed from inside, it opens again at the next click.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(row->picker());
    row->picker()->close();
    // The picker must be gone before the next click, or that click could still count as the one
    // that closes it.
    ASSERT_TRUE(waitUntil([&] { return !row->picker(); }));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(row->picker());
    row->picker()->close();
}

// Runs every test of the class twice and names the runs by scheme, as in
// Appearances/Header.AddTagIsThePropertyButton/dark.
INSTANTIATE_TEST_SUITE_P(Appearances, Header, ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

} // namespace
