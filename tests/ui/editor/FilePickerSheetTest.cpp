// The file picker of a card: the list and its search, the keys of the
// search field, linking and unlinking (only a successful write changes the
// checkmark), and the sheet's look.

#include "EditorSheetTestSupport.h"
#include "support/SettledGrab.h"

#include "../components/ComponentTestSupport.h"
#include "support/TaskProbe.h"
#include "ui/components/BlurredOverlay.h"
#include "ui/editor/FilePickerSheet.h"
#include "ui/editor/FilePickerState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QTest>

#include <stdexcept>

namespace vantle {
namespace {

const QString kCard = QStringLiteral("card-1");

// A card and four indexed files; "roadmap" is linked to the card already.
class PickerFixture : public test::FilesFixture {
public:
    // The steps depend on each other: the card needs a column of the store, and the link needs
    // both the card and an indexed file.
    void SetUp() override {
        test::FilesFixture::SetUp();
        Card card;
        card.id = kCard;
        card.columnId = store->columns().first().id;
        card.title = QStringLiteral("Plan the launch");
        store->db().insertCard(card);
        addFile(QStringLiteral("roadmap"), QStringLiteral("plans/roadmap.md"), QStringLiteral("Roadmap"));
        addFile(QStringLiteral("hiring"), QStringLiteral("team/hiring.md"), QStringLiteral("Hiring plan"));
        addFile(QStringLiteral("standup"), QStringLiteral("team/standup-notes.md"), QStringLiteral("Daily"));
        addFile(QStringLiteral("retro"), QStringLiteral("Retro.md"), QStringLiteral("Retro"));
        store->db().linkFile(kCard, QStringLiteral("roadmap"), false);
        // The rows above went straight into the database, so the board is loaded only after them.
        test::await(store->loadBoard());
    }

    // Returns the state with its load finished, so a test can read the files at once. With the
    // default writes a toggle reaches the real database; a test fills in a member to replace that
    // one write.
    std::unique_ptr<FilePickerState> loadedState(FilePickerWrites writes = {}) {
        auto state = std::make_unique<FilePickerState>(*store, kCard, std::move(writes));
        test::await(state->load());
        return state;
    }

    // Keeps the order of the files, so comparing two results checks the sorting as well as the
    // content.
    static QStringList ids(const QList<FileEntry>& files) {
        QStringList out;
        for (const FileEntry& file : files)
            out << file.id;
        return out;
    }

    int fileLinkedEvents() {
        int count = 0;
        for (const CardEvent& event : store->db().fetchEvents(kCard))
            count += event.kind == CardEvent::Kind::fileLinked;
        return count;
    }

    // Asks the database and not the state, so a test can tell a stored link from a mere checkmark.
    bool linkedInDatabase(const QString& fileId) {
        return ids(store->db().fetchLinkedFiles(kCard)).contains(fileId);
    }
};

class FilePickerStateTest : public PickerFixture {};

TEST_F(FilePickerStateTest, LoadListsEveryIndexedFileAndTheCardsLinks) {
    auto state = loadedState();
    EXPECT_EQ(state->allFiles().size(), 4);
    EXPECT_EQ(state->attachedIds(), QSet<QString>{QStringLiteral("roadmap")});
    EXPECT_EQ(ids(state->filteredFiles()), ids(state->allFiles()));
}

// Matching ignores case ("HIRING" finds hiring.md) and looks at the path too, which is how "team/"
// finds two files whose titles do not contain it.
TEST_F(FilePickerStateTest, SearchTrimsOnlySpacesAndTabsAndMatchesTitleOrPath) {
    auto state = loadedState();
    const QStringList everything = ids(state->allFiles());
    const struct {
        const char* search;
        QStringList expected;
    } cases[] = {
        {"", everything},
        {" \t ", everything},
        {"  HIRING\t", {QStringLiteral("hiring")}},
        {"team/", {QStringLiteral("hiring"), QStringLiteral("standup")}},
        {"standup", {QStringLiteral("standup")}}, // in the path, not the title
        {"retro\n", {}},                          // a line break is not trimmed
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        // One state runs through all the cases, so each search must start again from the full
        // list: "team/" finds two files right after a search that left one.
        state->setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(ids(state->filteredFiles()), c.expected) << '"' << c.search << '"';
    }
}

TEST_F(FilePickerStateTest, ArrowKeysMoveTheFocusWithinTheListAndTypingClearsIt) {
    auto state = loadedState();
    // Records each change the state announces, including a cleared focus as an empty value, for
    // the check at the end.
    std::vector<std::optional<int>> scrolls;
    QObject::connect(state.get(), &FilePickerState::focusedIndexChanged,
                     [&](std::optional<int> index) { scrolls.push_back(index); });

    state->moveUp();
    EXPECT_FALSE(state->focusedIndex()) << "Up with nothing focused does nothing";
    state->moveDown();
    EXPECT_EQ(state->focusedIndex(), 0);
    // Six presses from row 0 with four files: three move to row 3 and the other three change
    // nothing.
    for (int i = 0; i < 6; ++i)
        state->moveDown();
    EXPECT_EQ(state->focusedIndex(), 3) << "Down stops on the last row";
    state->moveUp();
    EXPECT_EQ(state->focusedIndex(), 2);
    // The focus is an index into the filtered list, so a new search would leave it pointing at a
    // different file.
    state->setSearchText(QStringLiteral("t"));
    EXPECT_FALSE(state->focusedIndex());
    state->moveDown();
    state->moveUp();
    EXPECT_FALSE(state->focusedIndex()) << "Up from the first row clears the focus";

    state->setSearchText(QStringLiteral("no such file"));
    state->moveDown();
    // The index is set although no row exists, so code that reads it must check it against the
    // list before using it.
    EXPECT_EQ(state->focusedIndex(), 0) << "an empty list focuses index 0";
    // Only real changes are announced. The first Up, the extra Downs at the last row and the
    // search typed while nothing was focused leave no entry here.
    EXPECT_EQ(scrolls, (std::vector<std::optional<int>>{0, 1, 2, 3, 2, std::nullopt, 0, std::nullopt, 0}));
}

TEST_F(FilePickerStateTest, ReturnTogglesTheFocusedRowOrTheFirstMatchOfATypedSearch) {
    auto state = loadedState();
    // Without typed text Return has no first match to act on, so the link made by the fixture must
    // survive.
    state->submit();
    EXPECT_EQ(state->attachedIds(), QSet<QString>{QStringLiteral("roadmap")}) << "empty search, nothing focused";

    state->setSearchText(QStringLiteral("  "));
    state->submit(); // blanks list everything and count as typed: the first row toggles
    // The first row of the full list is the roadmap, which was linked, so toggling it detaches it.
    EXPECT_FALSE(state->isAttached(QStringLiteral("roadmap")));
    EXPECT_FALSE(linkedInDatabase(QStringLiteral("roadmap")));

    state->setSearchText(QStringLiteral("team"));
    // "team" lists hiring and standup. Two Downs reach index 1, so Return must take the focused
    // standup and not the first match.
    state->moveDown();
    state->moveDown();
    state->submit();
    EXPECT_TRUE(state->isAttached(QStringLiteral("standup")));
    EXPECT_TRUE(linkedInDatabase(QStringLiteral("standup")));

    state->setSearchText(QStringLiteral("zzz"));
    state->submit();
    // With no match Return changes nothing. Standup is alone in the set because the roadmap was
    // detached earlier in this test.
    EXPECT_EQ(state->attachedIds(), QSet<QString>{QStringLiteral("standup")});
}

TEST_F(FilePickerStateTest, UnlinkingAndRelinkingWritesTheDatabaseAndANewLinkEvent) {
    auto state = loadedState();
    const FileEntry roadmap = state->allFiles().at(ids(state->allFiles()).indexOf(QStringLiteral("roadmap")));
    // A baseline, so that whatever the fixture's own link recorded does not affect the counts
    // below.
    const int eventsBefore = fileLinkedEvents();

    state->toggle(roadmap);
    EXPECT_FALSE(state->isAttached(roadmap.id));
    EXPECT_FALSE(linkedInDatabase(roadmap.id));
    EXPECT_EQ(fileLinkedEvents(), eventsBefore) << "unlinking leaves no event";

    state->toggle(roadmap);
    EXPECT_TRUE(state->isAttached(roadmap.id));
    EXPECT_TRUE(linkedInDatabase(roadmap.id));
    EXPECT_EQ(fileLinkedEvents(), eventsBefore + 1);
    const QList<CardEvent> events = store->db().fetchEvents(kCard);
    const auto linked = std::find_if(events.begin(), events.end(),
                                     [](const CardEvent& e) { return e.kind == CardEvent::Kind::fileLinked; });
    ASSERT_NE(linked, events.end());
    // The event carries the bare file name, neither the path "plans/roadmap.md" nor the title
    // "Roadmap".
    EXPECT_EQ(linked->detail, std::optional<QString>(QStringLiteral("roadmap.md")));
}

TEST_F(FilePickerStateTest, AFailedWriteKeepsTheCheckmarkAndShowsAnErrorToast) {
    // A file removed from the index while the sheet is open cannot be linked.
    auto state = loadedState();
    const FileEntry hiring = state->allFiles().at(ids(state->allFiles()).indexOf(QStringLiteral("hiring")));
    // The state still lists the file from its earlier load, so the toggle gets as far as the
    // database and fails there.
    store->db().deleteFileEntry(hiring.id);
    state->toggle(hiring);
    EXPECT_FALSE(state->isAttached(hiring.id));
    // Stops the test when there is no toast, because the next lines dereference it.
    ASSERT_TRUE(store->toast());
    // Only the prefix is compared, since the rest is the text of the database error.
    EXPECT_TRUE(store->toast()->message.startsWith(QStringLiteral("Failed to attach file: "))) << store->toast()->message.toStdString();
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);

    // A failing unlink keeps the file linked on screen, as it is on disk.
    FilePickerWrites failingUnlink;
    // Only the unlink is replaced. The text of the exception ends up after the prefix of the
    // toast, which is compared in full below.
    failingUnlink.unlink = [](const QString&, const QString&) { throw std::runtime_error("database is locked"); };
    auto other = loadedState(failingUnlink);
    const FileEntry roadmap = other->allFiles().at(ids(other->allFiles()).indexOf(QStringLiteral("roadmap")));
    other->toggle(roadmap);
    EXPECT_TRUE(other->isAttached(roadmap.id));
    EXPECT_EQ(store->toast()->message, QStringLiteral("Failed to detach file: database is locked"));
}

TEST_F(FilePickerStateTest, HoverIsClearedOnlyByTheRowThatHoldsIt) {
    auto state = loadedState();
    state->setHoveredId(QStringLiteral("hiring"));
    // A leave that arrives late from one row must not wipe the hover another row has taken since.
    state->clearHover(QStringLiteral("retro"));
    EXPECT_EQ(state->hoveredId(), std::optional<QString>(QStringLiteral("hiring")));
    state->clearHover(QStringLiteral("hiring"));
    EXPECT_FALSE(state->hoveredId());
}

TEST_F(FilePickerStateTest, RowTextsNameTheActionAndTheFile) {
    const FileEntry file = test::fileEntry(QStringLiteral("x"), vault, QStringLiteral("a.md"), QStringLiteral("Alpha"));
    EXPECT_EQ(FilePickerState::toolTip(true), QStringLiteral("Detach this file"));
    EXPECT_EQ(FilePickerState::toolTip(false), QStringLiteral("Attach this file"));
    // The spoken name uses the title "Alpha", not the file name "a.md"; the flag says whether the
    // file is attached now and so picks the opposite action.
    EXPECT_EQ(FilePickerState::accessibleName(file, true), QStringLiteral("Detach Alpha"));
    EXPECT_EQ(FilePickerState::accessibleName(file, false), QStringLiteral("Attach Alpha"));
}

// ---- The sheet on screen ----

class FilePickerSheetTest : public PickerFixture, public ::testing::WithParamInterface<ColorScheme> {
public:
    void SetUp() override {
        PickerFixture::SetUp();
        test::setUpLook(GetParam());
    }

    // The sheet as the card inspector presents it, over a window, after a
    // click (on its Attach button): the keys an earlier test pressed do not
    // decide whether its first control shows the ring.
    FilePickerSheet& present() {
        window = std::make_unique<QWidget>();
        window->resize(720, 560);
        window->show();
        // These checks are EXPECT and not ASSERT because a fatal assertion can only return from a
        // function without a result.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(10, 10));
        sheet = FilePickerSheet::present(*store, kCard, window.get());
        // The sheet loads its files through the event loop, so the rows are there only after this
        // wait.
        EXPECT_TRUE(test::waitUntil([&] { return sheet->state().isLoaded(); }));
        test::spin(400); // the sheet grows in
        return *sheet;
    }

    // The short spin lets pending repaints happen before the grab, and the scheme in the file name
    // keeps the two runs from overwriting each other.
    void save(const QString& state) {
        test::spin(40);
        test::saveScreenshot(*sheet, QStringLiteral("file-picker-") + state, GetParam() == ColorScheme::dark);
    }

    // In viewport coordinates, so clicks go to the list's viewport and any comparison with the
    // sheet needs mapping first.
    QRect rowRect(int row) { return sheet->list()->visualRect(sheet->list()->model()->index(row, 0)); }

    std::unique_ptr<QWidget> window;
    // Does not own the sheet. It turns null once the sheet is deleted, which is how the tests see
    // that closing also frees it.
    QPointer<FilePickerSheet> sheet;
};

TEST_P(FilePickerSheetTest, ListsFilesWithSearchFocusedAndLinksFromKeysAndClicks) {
    FilePickerSheet& view = present();
    EXPECT_EQ(view.size(), QSize(FilePickerSheet::kSide, FilePickerSheet::kSide));
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_EQ(view.window()->focusWidget(), view.searchField());
    EXPECT_EQ(view.list()->model()->rowCount(), 4);
    save(QStringLiteral("list"));

    QTest::keyClicks(view.searchField(), QStringLiteral("team"));
    QTest::keyClick(view.searchField(), Qt::Key_Down);
    QTest::keyClick(view.searchField(), Qt::Key_Down);
    // The list is filtered to hiring and standup, so index 1 is standup, the file that Return
    // links next.
    EXPECT_EQ(view.state().focusedIndex(), 1);
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    EXPECT_TRUE(view.state().isAttached(QStringLiteral("standup")));
    EXPECT_TRUE(view.isVisible()) << "Return in the search field does not close the sheet";
    EXPECT_EQ(view.list()->model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Detach this file"));
    save(QStringLiteral("search-focused-row"));

    // Clearing the search brings all four rows back, with the linked roadmap as row 0 again.
    view.searchField()->clear();
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_FALSE(view.state().isAttached(QStringLiteral("roadmap")));
    EXPECT_FALSE(linkedInDatabase(QStringLiteral("roadmap")));

    QTest::keyClicks(view.searchField(), QStringLiteral("nothing"));
    // A search without matches has a label of its own in place of the list, apart from the empty
    // state for an index with no files.
    EXPECT_TRUE(view.noMatchesLabel()->isVisible());
    EXPECT_FALSE(view.list()->isVisible());
    save(QStringLiteral("no-matches"));

    QTest::mouseClick(view.doneButton(), Qt::LeftButton);
    // From here on `view` refers to a deleted sheet and must not be used.
    EXPECT_TRUE(test::waitUntil([&] { return sheet.isNull(); }, 3000)) << "Done closes and frees the sheet";
}

TEST_P(FilePickerSheetTest, AnEmptyIndexShowsTheEmptyState) {
    // The index is emptied before the sheet opens, because the sheet reads the files when it is
    // presented.
    for (const FileEntry& file : store->db().fetchAllFiles())
        store->db().deleteFileEntry(file.id);
    FilePickerSheet& view = present();
    EXPECT_TRUE(view.emptyState()->isVisible());
    save(QStringLiteral("empty"));
    // Escape goes to whatever holds the focus, so the test does not depend on which control that
    // is in the empty state.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return sheet.isNull(); }, 3000));
}

// The whole 420 by 420 shows, the first time and every later time: the
// list is not cut mid-row.
TEST_P(FilePickerSheetTest, WholeSheetShowsAtFirstAndLaterOpenings) {
    // A steady caret in the focused search, so two openings draw alike
    // whatever the phase of its blink.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // The flash time belongs to the whole application. The guard puts it back even when an
    // assertion leaves the test early.
    const auto restoreFlash = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    QImage first;
    for (const QString& opening : {QStringLiteral("first"), QStringLiteral("later")}) {
        SCOPED_TRACE(opening.toStdString());
        FilePickerSheet& view = present();
        // The visible region is clipped by the parents, so a sheet cut off by its window comes out
        // smaller than its own size.
        const QRect shown = view.visibleRegion().boundingRect();
        EXPECT_EQ(shown.size(), QSize(FilePickerSheet::kSide, FilePickerSheet::kSide));
        EXPECT_EQ(view.window()->size(), QSize(FilePickerSheet::kSide, FilePickerSheet::kSide));
        EXPECT_NE(view.window(), window.get()) << "a sheet of its own over the window";
        // The last row lies wholly inside what shows.
        const QRect lastRow = rowRect(view.list()->model()->rowCount() - 1);
        // Moves the row from viewport into sheet coordinates, the ones `shown` is in.
        const QRect lastInSheet(view.list()->viewport()->mapTo(&view, lastRow.topLeft()), lastRow.size());
        EXPECT_TRUE(shown.contains(lastInSheet)) << "row cut off";
        // The later opening looks just as the first did (the list's picture
        // is file-picker-list).
        const QImage picture = test::settledGrab(*view.window());
        // The first pass only keeps its picture; the second must equal it pixel for pixel.
        if (first.isNull())
            first = picture;
        else
            EXPECT_EQ(picture, first) << "the sheet looks otherwise when opened again";
        QTest::mouseClick(view.doneButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }, 3000));
        // Goes only after the sheet is gone, so the next pass opens a new sheet over a new window.
        window.reset();
    }
}

// Runs each sheet test once per scheme and puts the scheme's name in the test name.
INSTANTIATE_TEST_SUITE_P(Appearances, FilePickerSheetTest,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

} // namespace
} // namespace vantle
