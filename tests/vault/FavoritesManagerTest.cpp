/*
 * Exercises the favourites list through its persisted form: tests seed the "favoritedItems"
 * default with JSON, let a FavoritesManager load or toggle, then compare the items in memory or
 * the JSON written back. The tests share that one key, so the fixture clears it before each of
 * them. A toggle saves at once, without a separate call. Reload checks build a second manager,
 * which can know just what the first one saved.
 */
#include "vault/FavoritesManager.h"

#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace vantle;

namespace {

// Fills in all five keys, so a case that needs a missing or mistyped field writes its object out
// by hand.
QJsonObject stored(const QString& id, const QString& type, const QString& target, qint64 position) {
    return QJsonObject{{"id", id}, {"type", type}, {"targetId", target}, {"position", position}, {"addedAt", 10.25}};
}

void store(const QJsonArray& array) {
    Defaults::standard().setData("favoritedItems", QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A missing value becomes empty bytes, which parse to a null document with an empty array, so a
// size check fails instead of the read throwing on an absent key.
QJsonArray storedArray() {
    return QJsonDocument::fromJson(Defaults::standard().data("favoritedItems").value_or(QByteArray())).array();
}

// Joins id and position, as in "B:0", so that one list comparison checks order and numbering
// together.
QStringList ids(const QList<FavoriteItem>& items) {
    QStringList out;
    for (const FavoriteItem& item : items)
        out << item.id + ":" + QString::number(item.position);
    return out;
}

// Over the standard defaults, the store the program uses; each test starts
// without a stored list.
class FavoritesTest : public testing::Test {
protected:
    void SetUp() override { Defaults::standard().remove("favoritedItems"); }
};

struct FavoritesOrderCase {
    const char* name;
    QJsonArray stored;
    QStringList loaded; // id:position after load
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the raw bytes of the struct.
void PrintTo(const FavoritesOrderCase& c, std::ostream* os) { *os << c.name; }


class FavoritesLoadOrder : public FavoritesTest, public testing::WithParamInterface<FavoritesOrderCase> {};

// Positions decide the order, but gaps and ties stay as stored. X:1, Y:1, Z:0 loads as Z:0, X:1,
// Y:1: the equal pair keeps its stored order, which an unstable sort would not guarantee.
TEST_P(FavoritesLoadOrder, SortsStablyByPositionWithoutRenumbering) {
    store(GetParam().stored);
    FavoritesManager manager;
    manager.loadFavorites();
    EXPECT_EQ(ids(manager.items()), GetParam().loaded);
}

// The case of bad entries drops five of its seven: one without addedAt, one of an unknown type, a
// bare string instead of an object, a fractional position and a numeric targetId. Case names
// become part of the test names, so they must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FavoritesLoadOrder,
    testing::Values(
        FavoritesOrderCase{"Shuffled",
                  {stored("A", "file", "a", 2), stored("B", "file", "b", 0), stored("C", "folder", "/c", 1)},
                  {"B:0", "C:1", "A:2"}},
        FavoritesOrderCase{"EqualPositionsKeepStoredOrder",
                  {stored("X", "file", "x", 1), stored("Y", "file", "y", 1), stored("Z", "file", "z", 0)},
                  {"Z:0", "X:1", "Y:1"}},
        FavoritesOrderCase{"GapsKept", {stored("A", "file", "a", 5), stored("B", "file", "b", 0)}, {"B:0", "A:5"}},
        // One bad entry is skipped, the rest load.
        FavoritesOrderCase{"BadEntriesSkipped",
                  {stored("A", "file", "a", 0),
                   QJsonObject{{"id", "NoDate"}, {"type", "file"}, {"targetId", "n"}, {"position", 1}},
                   stored("T", "album", "t", 2), stored("F", "file", "f", 0).value("id"),
                   QJsonObject{{"id", "Frac"}, {"type", "file"}, {"targetId", "q"}, {"position", 1.5}, {"addedAt", 1}},
                   QJsonObject{{"id", "Num"}, {"type", "file"}, {"targetId", 3}, {"position", 1}, {"addedAt", 1}},
                   stored("B", "folder", "/b", 1)},
                  {"A:0", "B:1"}},
        FavoritesOrderCase{"Empty", {}, {}}),
    [](const testing::TestParamInfo<FavoritesOrderCase>& info) { return info.param.name; });

// Loading leaves the broken bytes in the store, so a failed parse alone loses nothing. The first
// toggle saves over them, and the array then holds just the new item.
TEST_F(FavoritesTest, UndecodableValueGivesEmptyListAndIsKeptUntilTheNextSave) {
    Defaults::standard().setData("favoritedItems", "{broken");
    FavoritesManager manager;
    manager.loadFavorites();
    EXPECT_TRUE(manager.items().isEmpty());
    EXPECT_EQ(Defaults::standard().data("favoritedItems").value(), QByteArray("{broken"));
    manager.toggleFile("F1");
    ASSERT_EQ(storedArray().size(), 1);
}

TEST_F(FavoritesTest, FirstToggleStoresOneItemAtPositionZero) {
    FavoritesManager manager;
    manager.loadFavorites();
    EXPECT_TRUE(manager.items().isEmpty());
    manager.toggleFile("F1");
    const QJsonArray array = storedArray();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject object = array[0].toObject();
    EXPECT_EQ(object.value("type").toString(), "file");
    EXPECT_EQ(object.value("targetId").toString(), "F1");
    EXPECT_EQ(object.value("position").toInteger(), 0);
    EXPECT_EQ(object.value("id").toString().size(), 36);
    EXPECT_TRUE(object.value("addedAt").isDouble());
}

TEST_F(FavoritesTest, ToggleRemovesAndRenumbers) {
    store({stored("A", "file", "a", 0), stored("B", "file", "b", 1), stored("C", "folder", "/c", 2)});
    FavoritesManager manager;
    manager.loadFavorites();
    // Attached after the load, so the count covers the toggle alone. Removal and renumbering
    // together give a single signal.
    QSignalSpy changes(&manager, &FavoritesManager::itemsChanged);
    manager.toggleFile("b");
    EXPECT_EQ(ids(manager.items()), (QStringList{"A:0", "C:1"}));
    EXPECT_EQ(changes.count(), 1);

    FavoritesManager reloaded;
    reloaded.loadFavorites();
    EXPECT_EQ(reloaded.items(), manager.items());
}

TEST_F(FavoritesTest, AddAfterGapsLandsBetweenOnTheNextLoad) {
    store({stored("A", "file", "a", 0), stored("B", "file", "b", 5)});
    FavoritesManager manager;
    manager.loadFavorites();
    manager.toggleFolder("/new");
    ASSERT_EQ(manager.items().size(), 3);
    EXPECT_EQ(manager.items()[2].targetId, "/new");
    // The new item's position is 2, the number of items before it, not one more than the highest
    // position. In memory it stays last, after B at 5, but a fresh load sorts 0, 2, 5 and so puts
    // it between the two. Adding leaves the gap in the old items alone.
    EXPECT_EQ(manager.items()[2].position, 2);

    FavoritesManager reloaded;
    reloaded.loadFavorites();
    QStringList targets;
    for (const FavoriteItem& item : reloaded.items())
        targets << item.targetId;
    EXPECT_EQ(targets, (QStringList{"a", "/new", "b"}));
}

TEST_F(FavoritesTest, KindsAndPathsAreMatchedExactly) {
    FavoritesManager manager;
    manager.toggleFolder("/notes");
    manager.toggleFile("F1");
    EXPECT_TRUE(manager.isFavoriteFolder("/notes"));
    EXPECT_FALSE(manager.isFavoriteFile("/notes"));
    EXPECT_FALSE(manager.isFavoriteFolder("F1"));
    EXPECT_FALSE(manager.isFavoriteFolder("/notes/"));
    EXPECT_FALSE(manager.isFavoriteFolder("/Notes"));

    // A file and a folder with the same target text are two favourites.
    manager.toggleFile("/notes");
    EXPECT_EQ(manager.items().size(), 3);
    // Removes the folder entry at position 0 and not the file of the same text, so F1 moves from 1
    // to 0 and the file "/notes" from 2 to 1.
    manager.toggleFolder("/notes");
    ASSERT_EQ(manager.items().size(), 2);
    EXPECT_EQ(manager.items()[0].targetId, "F1");
    EXPECT_EQ(manager.items()[0].position, 0);
    EXPECT_EQ(manager.items()[1].type, FavoriteType::file);
    EXPECT_EQ(manager.items()[1].position, 1);
}

TEST_F(FavoritesTest, StoredObjectsCarryTheFiveKeys) {
    FavoritesManager manager;
    manager.toggleFolder("/x");
    const QJsonObject object = storedArray()[0].toObject();
    // QJsonObject gives its keys sorted, so the expected list is alphabetical whatever order they
    // were inserted in.
    EXPECT_EQ(object.keys(), (QStringList{"addedAt", "id", "position", "targetId", "type"}));
}

} // namespace
