// Words of a card deleted elsewhere, kept where the person finds them.
#include "StoreTestSupport.h"

#include "store/DeletedCardNews.h"
#include "store/DeletedCardWords.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QCoroTask>

using namespace vantle;
using namespace vantle::test;

namespace {

// Two keepers of one card's words (its inspector's fields and its run's
// composer): each writes a note of its own in the notes folder, and the
// toast says where both are in one sentence that names each file by its
// name, the whole paths beside it.
TEST(DeletedCardWords, EachKeeperWritesItsOwnNoteAndTheToastTellsOfBoth) {
    BoardStore store(true, quietServices());
    QCoro::waitFor(store.loadBoard());
    const QString notes = store.folderManager().firstFolderOrDefault() + "/notes";

    const std::optional<QString> fields = deletedcardwords::keep(
        store, "C1", "Launch plan", deletedcardwords::noteOf("Launch plan", "book the venue\n"), "This card",
        "What you typed");
    const std::optional<QString> message = deletedcardwords::keep(
        store, "C1", "Launch plan", deletedcardwords::noteOf("Launch plan", "and ask about parking"),
        "\u201CLaunch plan\u201D", "Your unsent message to Claude");
    ASSERT_TRUE(fields && message);
    EXPECT_EQ(fields->toStdString(), (notes + "/Launch plan (unsaved).md").toStdString());
    EXPECT_EQ(message->toStdString(), (notes + "/Launch plan (unsaved 2).md").toStdString());
    EXPECT_EQ(fileText(*fields).toStdString(), "# Launch plan\n\nbook the venue\n");
    EXPECT_EQ(fileText(*message).toStdString(), "# Launch plan\n\nand ask about parking\n");
    ASSERT_TRUE(store.toast().has_value());
    EXPECT_EQ(
        store.toast()->message.toStdString(),
        "This card was deleted elsewhere, so what you typed was kept in Launch plan (unsaved).md and your "
        "unsent message to Claude was kept in Launch plan (unsaved 2).md.");
    EXPECT_EQ(store.toast()->paths, (QStringList{*fields, *message}));
    EXPECT_EQ(store.toast()->type, ToastMessage::ToastType::info);
}

// What is said about one deleted card, however its news arrives: the card
// is said deleted once, each kept file by its name, and a loss makes it an
// error.
TEST(DeletedCardWords, NewsAboutOneCardIsOneSentence) {
    using Type = ToastMessage::ToastType;
    const auto kept = [](const QString& what, const QString& path) {
        DeletedCardNews news{"C1", "This card", true, {{what, path}}, {}, false};
        return news;
    };
    DeletedCardNews ended{"C1", "\u201CLaunch plan\u201D", false, {}, {}, true};
    DeletedCardNews lost{"C1", "This card", true, {}, {{"What you typed", "No space left on device"}}, false};
    const struct {
        const char* what;
        QList<DeletedCardNews> news;
        QString sentence;
        Type type;
    } cases[] = {
        {"the session alone",
         {ended},
         "\u201CLaunch plan\u201D was deleted, so Claude Code\u2019s session on it was ended.",
         Type::info},
        {"the words, then the session",
         {kept("What you typed", "/home/ada/Notes/notes/Launch plan (unsaved).md"), ended},
         "This card was deleted elsewhere, so what you typed was kept in Launch plan (unsaved).md and Claude "
         "Code\u2019s session on it was ended.",
         Type::info},
        {"the session, then the words",
         {ended, kept("What you typed", "/home/ada/Notes/notes/Launch plan (unsaved).md")},
         "\u201CLaunch plan\u201D was deleted elsewhere, so what you typed was kept in Launch plan "
         "(unsaved).md and "
         "Claude Code\u2019s session on it was ended.",
         Type::info},
        {"a loss alone",
         {lost},
         "This card was deleted elsewhere, and what you typed could not be kept: No space left on "
         "device.",
         Type::error},
        {"a loss and the session",
         {lost, ended},
         "This card was deleted elsewhere, so Claude Code\u2019s session on it was ended; what you typed "
         "could not be "
         "kept: No space left on device.",
         Type::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoardStore store(true, quietServices());
        for (const DeletedCardNews& news : c.news)
            DeletedCardNews::tell(store, news);
        ASSERT_TRUE(store.toast());
        EXPECT_EQ(store.toast()->message.toStdString(), c.sentence.toStdString());
        EXPECT_EQ(store.toast()->type, c.type);
        EXPECT_EQ(store.toast()->message.count(QStringLiteral("deleted")), 1);
    }
}

// News about a card told while the board says something else: the words
// said stay, and the stronger kind of the two is kept, whichever came first.
TEST(DeletedCardWords, JoinedWithOtherNewsItKeepsTheStrongerKind) {
    using Type = ToastMessage::ToastType;
    const struct {
        Type shown;
        bool newsIsError;
        Type joined;
    } cases[] = {
        {Type::error, false, Type::error},  {Type::info, true, Type::error},
        {Type::success, false, Type::info}, {Type::info, false, Type::info},
        {Type::success, true, Type::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.shown) * 10 + int(c.newsIsError));
        BoardStore store(true, quietServices());
        store.showToast(QStringLiteral("Couldn't save card: disk full"), c.shown);
        DeletedCardNews news{"C9", "This card", true, {}, {}, false};
        if (c.newsIsError)
            news.lost << DeletedCardNews::Lost{"What you typed", "disk full"};
        else
            news.kept << DeletedCardNews::Kept{"What you typed", "/tmp/notes/Card (unsaved).md"};
        DeletedCardNews::tell(store, news);
        ASSERT_TRUE(store.toast());
        EXPECT_TRUE(
            store.toast()->message.startsWith(QStringLiteral("Couldn't save card: disk full. This card")))
            << store.toast()->message.toStdString();
        EXPECT_EQ(store.toast()->type, c.joined);
    }
}

} // namespace
