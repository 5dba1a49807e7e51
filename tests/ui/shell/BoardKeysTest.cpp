// The board and the card inspector in the main window, by keys alone: Return
// on a card gives its inspector the keys, Tab goes through the inspector in
// screen order, Escape gives the keys back to the card (scrolled into view);
// Ctrl+Backspace follows the section while one inspector stays open.
#include "ShellFixture.h"

#include "model/DatabaseManager.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "vault/FolderManager.h"
#include "support/PoolThreadsTaken.h"
#include "support/TestUtil.h"
#include "ui/board/BoardView.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/CardListView.h"
#include "ui/board/CardView.h"
#include "ui/board/ColumnView.h"
#include "ui/board/DueDateButton.h"
#include "ui/board/LinkedFileRow.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/ButtonReturnKey.h"
#include "ui/components/ContextMenuKey.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/TagChip.h"
#include "ui/components/TextEditingKeys.h"
#include "ui/components/TypingHold.h"
#include "ui/files/FileTreeOutlineView.h"
#include "ui/files/FilesSidebarPane.h"
#include "ui/files/FilesView.h"
#include "ui/shell/AppShellView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuCommands.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

using namespace vantle;
using namespace vantle::test;

namespace {

class BoardKeys : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // As the program has them.
        TextEditingKeys::install();
        ButtonReturnKey::install();
        ContextMenuKey::install();
        commands = std::make_unique<MenuCommands>(*context, MenuCommands::Hooks{});
        // The card of the first column that has one, with a tag and a
        // linked file: controls the inspector makes after the rest.
        for (const Column& column : store->columns()) {
            const QList<Card> cards = store->cardsByColumn().value(column.id);
            if (!cards.isEmpty()) {
                cardId = cards.first().id;
                columnId = column.id;
                break;
            }
        }
        ASSERT_FALSE(cardId.isEmpty());
        store->toggleTag(cardId, store->findOrCreateTag(QStringLiteral("ops"), QStringLiteral("#3b82f6")).id);
        linkNewFile(QStringLiteral("F1"), QStringLiteral("plan.md"), QStringLiteral("Plan"));
        // A board wider than the window also without the inspector.
        for (int i = 1; i <= 6; ++i)
            store->addColumn(QStringLiteral("Stage %1").arg(i));
        await(store->reload());
    }

    // The main window at its smallest: with the inspector beside it, the
    // board scrolls sideways.
    void showMain() {
        session->setOnboardingCompleted(true);
        window = std::make_unique<MainWindow>(*context, *commands, false);
        window->resize(1100, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        board = window->findChild<BoardView*>();
        ASSERT_TRUE(board);
        spin(300);
    }
    // An indexed file `id` linked to the card.
    void linkNewFile(const QString& id, const QString& relativePath, const QString& title) {
        FileEntry file;
        file.id = id;
        file.folderPath = QDir::tempPath();
        file.relativePath = relativePath;
        file.title = title;
        store->db().insertFileEntry(file);
        store->linkFile(file.id, cardId, relativePath);
    }
    CardView* tile() const { return board->columnView(columnId)->list()->tileFor(cardId); }
    CardDetailInspector* inspector() const {
        const QList<CardDetailInspector*> all = window->findChildren<CardDetailInspector*>();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if ((*it)->isVisible() && (*it)->model().card().id == cardId)
                return *it;
        return nullptr;
    }
    // A key to whatever has the keys, as the desktop sends it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, modifiers);
        QApplication::processEvents();
    }
    static QString nameOf(const QWidget* widget) {
        if (!widget)
            return QStringLiteral("nothing");
        return widget->accessibleName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                  : widget->accessibleName();
    }

    QString cardId;
    QString columnId;
    std::unique_ptr<MainWindow> window;
    BoardView* board = nullptr;
};

} // namespace

TEST_F(BoardKeys, ReturnOnACardGivesItsInspectorTheKeysAndEscapeGivesThemBack) {
    showMain();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(tile());
    tile()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return tile()->hasFocus(); }));

    press(Qt::Key_Return);
    ASSERT_EQ(store->selectedCardId(), cardId);
    CardDetailInspector* shown = inspector();
    ASSERT_TRUE(shown);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && shown->header()->isAncestorOf(first)) << "the keys stayed on " << nameOf(first).toStdString();
    EXPECT_TRUE(shown->dueDateButton()->isAncestorOf(first)) << nameOf(first).toStdString();
    // An agent links another file meanwhile: its row is made after the rest.
    linkNewFile(QStringLiteral("F2"), QStringLiteral("later.md"), QStringLiteral("Later"));
    await(store->reload());
    ASSERT_TRUE(waitUntil([&] { return shown->fileRow(QStringLiteral("F2")) != nullptr; }));

    // Tab goes down the inspector as it is drawn: never back up, left to
    // right along a row, past the chip's remove button and the file's
    // buttons in their places (Ctrl+Tab out of the description).
    QList<QWidget*> path{first};
    for (int i = 0; i < 40; ++i) {
        QWidget* now = QApplication::focusWidget();
        press(Qt::Key_Tab, now == shown->descriptionField() ? Qt::ControlModifier : Qt::NoModifier);
        now = QApplication::focusWidget();
        if (!now || !shown->isAncestorOf(now) || now == path.first())
            break;
        path.append(now);
    }
    QStringList names;
    for (QWidget* widget : path)
        names << nameOf(widget);
    const std::string walked = names.join(" > ").toStdString();
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QRect before(path[i - 1]->mapTo(shown, QPoint()), path[i - 1]->size());
        const QRect after(path[i]->mapTo(shown, QPoint()), path[i]->size());
        const bool sameRow = after.top() <= before.bottom() && before.top() <= after.bottom();
        EXPECT_TRUE(sameRow ? after.left() > before.left() : after.top() > before.bottom())
            << "back up or leftwards at step " << i << ": " << walked;
    }
    const QList<TagChip*> chips = shown->tagChips();
    ASSERT_FALSE(chips.isEmpty());
    LinkedFileRow* row = shown->fileRow(QStringLiteral("F1"));
    ASSERT_TRUE(row);
    const auto reached = [&](const QWidget* within) {
        return std::any_of(path.begin(), path.end(), [&](QWidget* w) { return within->isAncestorOf(w); });
    };
    EXPECT_TRUE(reached(chips.first())) << walked;
    EXPECT_TRUE(reached(chips.last())) << walked;
    EXPECT_TRUE(reached(shown->fileRow(QStringLiteral("F2")))) << walked;
    EXPECT_TRUE(reached(row)) << walked;
    EXPECT_TRUE(path.contains(shown->titleField())) << walked;
    EXPECT_TRUE(path.contains(shown->descriptionField())) << walked;

    // Back on the first control, the board scrolled to its far end: Escape
    // closes the inspector and the card has the keys, in view.
    first->setFocus(Qt::TabFocusReason);
    QScrollBar* sideways = board->scrollArea()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the board does not scroll";
    sideways->setValue(sideways->maximum());
    QApplication::processEvents();
    press(Qt::Key_Escape);
    EXPECT_FALSE(store->selectedCardId());
    ASSERT_TRUE(waitUntil([&] { return tile() && tile()->hasFocus(); }))
        << "the keys went to " << nameOf(QApplication::focusWidget()).toStdString();
    spin(300); // the inspector slides out, the board widens
    QWidget* viewport = board->scrollArea()->viewport();
    const QRect shownTile(tile()->mapTo(viewport, QPoint()), tile()->size());
    EXPECT_TRUE(viewport->rect().contains(shownTile))
        << "the card is off screen at x " << shownTile.x() << " of a viewport " << viewport->width() << " wide";
}

// A menu opened by keys (the widget's own by Shift+F10, the menu bar by F10)
// and closed with Escape gives the keys back with their ring showing, on a
// card and on a column's title.
TEST_F(BoardKeys, AMenuOpenedByKeysGivesTheRingBackWhenItCloses) {
    showMain();
    ASSERT_FALSE(HasFatalFailure());
    const struct Row {
        const char* what;
        std::function<QWidget*()> find;
        std::function<bool(QWidget*)> ringShown;
    } rows[] = {
        {"card", [this] { return static_cast<QWidget*>(tile()); },
         [](QWidget* widget) { return static_cast<CardView*>(widget)->showsFocusRing(); }},
        {"column title", [this] { return static_cast<QWidget*>(board->columnView(columnId)->titleButton()); },
         [](QWidget* widget) { return static_cast<InteractiveButton*>(widget)->hasKeyboardFocus(); }},
    };
    const struct Opener {
        const char* what;
        Qt::KeyboardModifiers modifiers;
    } openers[] = {{"Shift+F10", Qt::ShiftModifier}, {"F10", Qt::NoModifier}};
    for (const Row& row : rows) {
        for (const Opener& opener : openers) {
            SCOPED_TRACE(std::string(row.what) + " by " + opener.what);
            QWidget* target = row.find();
            ASSERT_TRUE(target);
            target->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }));
            ASSERT_TRUE(row.ringShown(target));
            press(Qt::Key_F10, opener.modifiers);
            ASSERT_TRUE(waitUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }))
                << "no menu";
            // A menu of the menu bar closes to the bar, which a second
            // Escape leaves.
            for (int i = 0; i < 3 && (QApplication::activePopupWidget() || !target->hasFocus()); ++i) {
                QWidget* keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                  : QApplication::focusWidget();
                ASSERT_TRUE(keys);
                QTest::keyClick(keys, Qt::Key_Escape);
                spin(50);
            }
            ASSERT_TRUE(waitUntil([&] { return !QApplication::activePopupWidget() && target->hasFocus(); }))
                << "the keys went to " << nameOf(QApplication::focusWidget()).toStdString();
            EXPECT_TRUE(row.ringShown(target)) << "the focus no longer shows";
        }
    }
}

// One inspector stays open from the board to the files screen and back (the
// section keys keep the card): Ctrl+Backspace outside a text follows the
// section each time, the files' Move to Trash there and the card's delete
// question on the board, never both and never neither.
TEST_F(BoardKeys, CtrlBackspaceFollowsTheSectionWhileOneInspectorStaysOpen) {
    showMain();
    ASSERT_FALSE(HasFatalFailure());
    tile()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return tile()->hasFocus(); }));
    press(Qt::Key_Return);
    CardDetailInspector* open = inspector();
    ASSERT_TRUE(open);
    int trash = 0;
    int otherFileCommands = 0;
    QObject::connect(store.get(), &BoardStore::pendingFileCommandChanged, [&] {
        if (const auto& command = store->pendingFileCommand())
            ++(command->kind == BoardStore::FileCommand::Kind::trash ? trash : otherFileCommands);
    });
    // Outside the inspector and every text: the top bar's profile button.
    QWidget* outside = window->shell()->profileButton();
    const struct {
        const char* section;
        Qt::Key key;
        AppSection shown;
        bool asksToDelete;
    } steps[] = {
        {"board", Qt::Key_1, AppSection::board, true},
        {"files", Qt::Key_2, AppSection::files, false},
        {"board again", Qt::Key_1, AppSection::board, true},
        {"files again", Qt::Key_2, AppSection::files, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.section);
        press(step.key, Qt::ControlModifier);
        ASSERT_EQ(store->activeSection(), step.shown);
        ASSERT_EQ(inspector(), open) << "the inspector did not stay";
        outside->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return outside->hasFocus(); }));
        trash = otherFileCommands = 0;
        press(Qt::Key_Backspace, Qt::ControlModifier);
        const bool asked = store->confirmRequest().has_value();
        EXPECT_EQ(asked, step.asksToDelete);
        if (asked) {
            EXPECT_EQ(store->confirmRequest()->title, QStringLiteral("Delete this card?"));
        }
        EXPECT_EQ(trash, step.asksToDelete ? 0 : 1) << "Move to Trash";
        EXPECT_EQ(otherFileCommands, 0);
        store->setConfirmRequest(std::nullopt);
        EXPECT_EQ(store->selectedCardId(), cardId);
    }
}

// Ctrl+F on the board and the words typed right after it, before the Files
// screen is there: they wait for its search field and go in, in order; a
// Tab among them takes the keys on, as typed.
TEST_F(BoardKeys, KeysTypedRightAfterCtrlFGoToTheFilesSearch) {
    showMain();
    ASSERT_FALSE(HasFatalFailure());
    tile()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return tile()->hasFocus(); }));
    QTest::keyClick(tile(), Qt::Key_F, Qt::ControlModifier);
    // No turn of the event loop in between: the screen has not come yet.
    QTest::keyClicks(QApplication::focusWidget(), "plan");
    auto* files = window->findChild<FilesView*>();
    ASSERT_TRUE(waitUntil([&] { return files && files->sidebar()->searchField()->text() == "plan"; }))
        << (files ? files->sidebar()->searchField()->text().toStdString() : "no Files screen");
    EXPECT_TRUE(files->sidebar()->searchField()->hasFocus());
    EXPECT_FALSE(TypingHold::shared().isHolding());

    QTest::keyClick(files->sidebar()->searchField(), Qt::Key_Escape);
    QTest::keyClick(files->sidebar()->searchField(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "y");
    ASSERT_TRUE(waitUntil([&] { return !TypingHold::shared().isHolding(); }));
    EXPECT_EQ(files->sidebar()->searchField()->text().toStdString(), "x");
    EXPECT_FALSE(files->sidebar()->searchField()->hasFocus()) << "the Tab stayed in the field";
}

// Ctrl+F and, before the Files screen has read its files, the keys on to
// the outline's last folder and open it: they wait for the outline's rows.
TEST_F(BoardKeys, KeysTypedPastTheFilesSearchWaitForTheOutlinesRows) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    ASSERT_TRUE(QDir().mkpath(vault));
    store->folderManager().registerFolder(vault);
    FileEntry note;
    note.id = QStringLiteral("N1");
    note.folderPath = vault;
    note.relativePath = QStringLiteral("big.md");
    note.title = QStringLiteral("big");
    store->db().insertFileEntry(note);
    showMain();
    ASSERT_FALSE(HasFatalFailure());
    tile()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return tile()->hasFocus(); }));

    // Every background thread busy: the screen's first read waits.
    test::PoolThreadsTaken busy(BackgroundPool::instance()->maxThreadCount());
    QTest::keyClick(tile(), Qt::Key_F, Qt::ControlModifier);
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_End, Qt::Key_Right})
        QTest::keyClick(QApplication::focusWidget(), key);
    // The screen has come once its search field has the keys, or the keys
    // have gone on.
    FilesView* files = nullptr;
    const bool screenCame = waitUntil([&] {
        files = window->findChild<FilesView*>();
        return files && (files->sidebar()->searchField()->hasFocus() || !TypingHold::shared().isHolding());
    });
    spin(100);
    const bool heldForTheRows = TypingHold::shared().isHolding();
    busy.release();
    ASSERT_TRUE(screenCame);
    EXPECT_TRUE(heldForTheRows) << "the keys went on before the outline had rows";

    ASSERT_TRUE(waitUntil([&] { return !TypingHold::shared().isHolding(); }));
    FileTreeOutlineView* outline = files->sidebar()->outline();
    EXPECT_TRUE(outline->hasFocus());
    const QModelIndex current = outline->currentIndex();
    EXPECT_EQ(current.data().toString().toStdString(), "Notes");
    EXPECT_TRUE(outline->isExpanded(current)) << "Right did not open the folder";
}

// A board wider than the window scrolls sideways with Shift and the wheel,
// anywhere on it, and with the wheel alone anywhere but over a column's
// cards, which are the column's to scroll. The thin bar shows as it scrolls.
TEST_F(BoardKeys, TheWheelScrollsAWideBoardSidewaysWithItsBarShowing) {
    QApplication::setStyle(new ApplicationStyle); // as the program has it
    // A column whose cards scroll up and down.
    QString tall;
    for (const Column& column : store->columns())
        if (tall.isEmpty() && !store->isInboxColumn(column.id))
            tall = column.id;
    for (int i = 0; i < 30; ++i)
        store->addCard(QStringLiteral("Card %1").arg(i), tall, CardSource::manual);
    showMain();
    ASSERT_FALSE(HasFatalFailure());
    QScrollBar* sideways = board->scrollArea()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the board does not scroll";
    QWidget* viewport = board->scrollArea()->viewport();
    ColumnView* first = board->columnView(tall);
    ASSERT_GT(first->list()->verticalScrollBar()->maximum(), 0) << "the cards do not scroll";
    // In the viewport: on the first column's cards, and in the gap after it.
    const QPoint onCards = first->list()->mapTo(viewport, first->list()->rect().center());
    const QPoint inGap = first->mapTo(viewport, QPoint(first->width() + 8, first->height() / 2));
    // Beside the title, in the column's header: no cards there to scroll.
    QWidget* title = first->titleButton();
    const QPoint onHeader = title->mapTo(viewport, QPoint(title->width() + 4, title->height() / 2));
    ASSERT_FALSE(qobject_cast<CardListView*>(viewport->childAt(onHeader)));
    // A wheel turned one notch down where the pointer is, as the desktop
    // sends it to the widget under the pointer.
    const auto turn = [&](const QPoint& at, Qt::KeyboardModifiers modifiers) {
        QWidget* under = viewport->childAt(at);
        QWidget* target = under ? under : viewport;
        const QPointF local = target->mapFrom(viewport, at);
        QWheelEvent wheel(local, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // From the desktop (as QTest sends its keys): unlike an event a
        // program sends, it goes up to the parents the widget under the
        // pointer leaves it to.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(target, &wheel);
        QApplication::processEvents();
    };
    const struct {
        const char* where;
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        bool scrolls;
    } cases[] = {
        {"Shift, over the cards", onCards, Qt::ShiftModifier, true},
        {"Shift, in the gap", inGap, Qt::ShiftModifier, true},
        {"alone, in the gap", inGap, Qt::NoModifier, true},
        {"alone, over a column's header", onHeader, Qt::NoModifier, true},
        {"alone, over the cards", onCards, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        sideways->setValue(0);
        first->list()->verticalScrollBar()->setValue(0);
        spin(1500); // the bar fades out again
        const int cardsScroll = first->list()->verticalScrollBar()->value();
        turn(c.at, c.modifiers);
        EXPECT_EQ(sideways->value() > 0, c.scrolls) << sideways->value();
        if (c.scrolls) {
            EXPECT_TRUE(sideways->isVisible()) << "no bar while it scrolls";
        }
        if (c.modifiers & Qt::ShiftModifier) {
            EXPECT_EQ(first->list()->verticalScrollBar()->value(), cardsScroll) << "the cards scrolled";
        }
    }
    // The thin bar lies over the strip: the columns keep the board's height.
    EXPECT_EQ(viewport->height(), board->height());
}
