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

// News about a card told while the toast tells of another deleted card:
// both stay told, and the stronger kind of the two is kept, whichever came
// first. Other words the board was saying give way to the news.
TEST(DeletedCardWords, JoinedWithOtherNewsItKeepsTheStrongerKind) {
    using Type = ToastMessage::ToastType;
    const auto news = [](const QString& card, bool lost) {
        DeletedCardNews told{card, "\u201C" + card + "\u201D", true, {}, {}, false};
        if (lost)
            told.lost << DeletedCardNews::Lost{"What you typed", "disk full"};
        else
            told.kept << DeletedCardNews::Kept{"What you typed", "/tmp/notes/" + card + " (unsaved).md"};
        return told;
    };
    const struct {
        bool firstLost;
        bool secondLost;
        Type joined;
    } cases[] = {
        {true, false, Type::error},
        {false, true, Type::error},
        {false, false, Type::info},
        {true, true, Type::error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.firstLost) * 10 + int(c.secondLost));
        BoardStore store(true, quietServices());
        DeletedCardNews::tell(store, news("Plan", c.firstLost));
        DeletedCardNews::tell(store, news("Call", c.secondLost));
        ASSERT_TRUE(store.toast());
        EXPECT_EQ(store.toast()->message.toStdString(),
                  (news("Plan", c.firstLost).sentence() + " " + news("Call", c.secondLost).sentence())
                      .toStdString());
        EXPECT_EQ(store.toast()->type, c.joined);
    }

    BoardStore store(true, quietServices());
    store.showToast(QStringLiteral("Copied"), Type::success);
    DeletedCardNews::tell(store, news("Plan", false));
    EXPECT_EQ(store.toast()->message.toStdString(), news("Plan", false).sentence().toStdString());
}

// Two toasts shown as one keep the stronger kind: an error stays an error,
// news beside good news is no longer only good news.
TEST(DeletedCardWords, TwoToastsShownAsOneKeepTheStrongerKind) {
    using Type = ToastMessage::ToastType;
    const struct {
        Type first;
        Type second;
        Type joined;
    } cases[] = {
        {Type::error, Type::info, Type::error},    {Type::info, Type::error, Type::error},
        {Type::success, Type::info, Type::info},   {Type::info, Type::success, Type::info},
        {Type::error, Type::success, Type::error}, {Type::success, Type::success, Type::success},
    };
    for (const auto& c : cases) {
        ToastMessage first(QStringLiteral("Moved"), c.first);
        first.paths = {QStringLiteral("/a.md")};
        ToastMessage second(QStringLiteral("Saved."), c.second);
        second.paths = {QStringLiteral("/b.md")};
        const ToastMessage both = ToastMessage::joined(first, second);
        EXPECT_EQ(both.type, c.joined) << int(c.first) << " then " << int(c.second);
        EXPECT_EQ(both.message, QStringLiteral("Moved. Saved."));
        EXPECT_EQ(both.paths, (QStringList{QStringLiteral("/a.md"), QStringLiteral("/b.md")}));
    }
}

} // namespace
