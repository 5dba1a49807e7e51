// Words of a card deleted elsewhere, kept where the person finds them.
#include "StoreTestSupport.h"

#include "store/DeletedCardWords.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QCoroTask>

using namespace vantle;
using namespace vantle::test;

namespace {

// Two keepers of one card's words (its inspector's fields and its run's
// composer): each writes a note of its own in the notes folder, and the
// toast says where both are, not only the last.
TEST(DeletedCardWords, EachKeeperWritesItsOwnNoteAndTheToastTellsOfBoth) {
    BoardStore store(true, quietServices());
    QCoro::waitFor(store.loadBoard());
    const QString notes = store.folderManager().firstFolderOrDefault() + "/notes";

    const std::optional<QString> fields =
        deletedcardwords::keep(store, "Launch plan", deletedcardwords::noteOf("Launch plan", "book the venue\n"),
                               "This card", "What you typed");
    const std::optional<QString> message = deletedcardwords::keep(
        store, "Launch plan", deletedcardwords::noteOf("Launch plan", "and ask about parking"),
        "\u201CLaunch plan\u201D", "Your unsent message to Claude");
    ASSERT_TRUE(fields && message);
    EXPECT_EQ(fields->toStdString(), (notes + "/Launch plan (unsaved).md").toStdString());
    EXPECT_EQ(message->toStdString(), (notes + "/Launch plan (unsaved 2).md").toStdString());
    EXPECT_EQ(fileText(*fields).toStdString(), "# Launch plan\n\nbook the venue\n");
    EXPECT_EQ(fileText(*message).toStdString(), "# Launch plan\n\nand ask about parking\n");
    ASSERT_TRUE(store.toast().has_value());
    EXPECT_EQ(store.toast()->message.toStdString(),
              ("This card was deleted elsewhere. What you typed was kept in " + *fields +
               ". \u201CLaunch plan\u201D was deleted elsewhere. Your unsent message to Claude was kept in " + *message)
                  .toStdString());
}

} // namespace
