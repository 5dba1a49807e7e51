// Commands given as the window appears, before the board has loaded: they
// wait for the load, and the keys typed right after them go where the
// command leads, as they do later.
#include "ShellFixture.h"

#include "model/DatabaseManager.h"
#include "platform/BackgroundPool.h"
#include "support/PoolThreadsTaken.h"
#include "support/TestUtil.h"
#include "ui/components/TextEditingKeys.h"
#include "ui/components/TypingHold.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "vault/FolderManager.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vantle;
using namespace vantle::test;

namespace {

class CommandsDuringTheLoad : public ShellFixture {
protected:
    void SetUp() override {
        loadsTheBoard = false;
        withIndexer = true;
        ShellFixture::SetUp();
        TextEditingKeys::install();
        commands = std::make_unique<MenuCommands>(*context, MenuCommands::Hooks{});
    }
    void TearDown() override {
        letTheLoadEnd();
        if (loading)
            await(std::move(*loading));
        TypingHold::shared().release();
    }

    // The window shown and active, then the load started: its read waits
    // for the background threads, which are all kept busy until the keys
    // are in.
    void showThenLoad() {
        window = showMainWindow({1100, 760});
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        busy.emplace(BackgroundPool::instance()->maxThreadCount());
        loading.emplace(store->loadBoard());
        ASSERT_TRUE(store->columns().isEmpty()) << "loaded before the keys";
    }
    // The chord and the text right after it, as one stream of keys; then
    // the load may end.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        const auto target = [&]() -> QWidget* {
            QWidget* focus = QApplication::focusWidget();
            return focus ? focus : window.get();
        };
        QTest::keyClick(target(), key, modifiers);
        QTest::keyClicks(target(), text);
        EXPECT_TRUE(store->columns().isEmpty()) << "loaded before the keys were in";
        letTheLoadEnd();
    }
    void letTheLoadEnd() {
        if (busy)
            busy->release();
    }
    // The window shown, Ctrl+N and a title typed, and only then the load
    // started.
    void ctrlNThenLoad() {
        window = showMainWindow({1100, 760});
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                         QStringLiteral("early card"));
        ASSERT_TRUE(TypingHold::shared().awaitsText()) << "the keys went before the load";
        loading.emplace(store->loadBoard());
    }

    std::unique_ptr<MainWindow> window;
    std::optional<QCoro::Task<void>> loading;
    std::optional<test::PoolThreadsTaken> busy;
};

TEST_F(CommandsDuringTheLoad, TheTitleTypedAfterCtrlNIsTheNewCardsTitle) {
    showThenLoad();
    ASSERT_FALSE(HasFatalFailure());
    type(Qt::Key_N, Qt::ControlModifier, QStringLiteral("early card"));
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && field->text() == QStringLiteral("early card");
    })) << (field ? field->text().toStdString() : "no text has the keys");
    EXPECT_NE(store->toast() ? store->toast()->message : QString(), QStringLiteral("Add a column first"));

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const QList<Card> cards = store->allCards();
        return std::any_of(cards.cbegin(), cards.cend(),
                           [](const Card& card) { return card.title == QStringLiteral("early card"); });
    }));
}

// Ctrl+N before the load has even begun waits for it; when the load fails,
// the person is told why, and the words typed for the card reach nothing.
TEST_F(CommandsDuringTheLoad, CtrlNBeforeTheLoadBeginsWaitsForIt) {
    ctrlNThenLoad();
    ASSERT_FALSE(HasFatalFailure());
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && field->text() == QStringLiteral("early card");
    })) << (field ? field->text().toStdString() : "no text has the keys");
}

TEST_F(CommandsDuringTheLoad, CtrlNBeforeALoadThatFailsSaysWhy) {
    store->db().dbQueue().write(
        [](db::Connection& conn) { conn.execute(QStringLiteral("ALTER TABLE cards RENAME TO cards_elsewhere")); });
    ctrlNThenLoad();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return !TypingHold::shared().awaitsText(); })) << "New Card waits for ever";
    ASSERT_TRUE(store->toast());
    EXPECT_TRUE(store->toast()->message.startsWith(QStringLiteral("Failed to load board: ")))
        << store->toast()->message.toStdString();
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
    const auto* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_FALSE(focus && focus->text().contains(QStringLiteral("early"))) << "the words reached a text";
}

TEST_F(CommandsDuringTheLoad, TheWordsTypedAfterNewFileAreInTheNewNote) {
    QTemporaryDir vault(AppPaths::homeDir() + QStringLiteral("/notes-XXXXXX"));
    ASSERT_TRUE(vault.isValid());
    store->folderManager().registerFolder(vault.path());
    showThenLoad();
    ASSERT_FALSE(HasFatalFailure());
    type(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("early words"));

    MarkdownTextEditor* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        editor = qobject_cast<MarkdownTextEditor*>(QApplication::focusWidget());
        return editor && editor->currentText().contains(QStringLiteral("early words"));
    })) << (editor ? editor->currentText().toStdString() : "no note has the keys");
    EXPECT_EQ(store->toast() ? store->toast()->message : QString(), QStringLiteral("Created Untitled.md"));
    const QString note = vault.path() + QStringLiteral("/Untitled.md");
    EXPECT_TRUE(waitUntil([&] {
        QFile file(note);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("early words");
    })) << "not saved in " << note.toStdString();
}

} // namespace
