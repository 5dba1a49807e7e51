// The tag picker's rules against a real store: choosing with the keys,
// creating by name, rename conflicts that turn into a merge question, the
// colour-only notice.
#include "store/StoreOpsFixture.h"

#include "model/TagPalette.h"
#include "platform/Defaults.h"
#include "store/BoardStoreTagError.h"
#include "ui/board/TagPickerModel.h"
#include "ui/agents/ComposerDrafts.h"

#include "platform/AppPaths.h"

#include <QFile>

#include <QDir>

using namespace vantle;
using namespace vantle::test;

namespace {

class TagPicker : public StoreOps {
public:
    void SetUp() override {
        StoreOps::SetUp();
        defaults = std::make_unique<Defaults>(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("picker.json"));
    }

    // A picker whose host records what it is told.
    std::unique_ptr<TagPickerModel> open(const QString& queryDraftKey = {}) {
        TagPickerModel::Host host;
        host.queryDraftKey = queryDraftKey;
        host.onToggleTag = [this](const Tag& tag) { toggled << tag.name; };
        host.onChange = [this] { ++changes; };
        host.onDismiss = [this] { ++dismissals; };
        auto model = std::make_unique<TagPickerModel>(*store, *defaults, host);
        model->reloadTags();
        return model;
    }

    Tag tag(const QString& name, const QString& color = QStringLiteral("#3b82f6")) {
        return store->findOrCreateTag(name, color);
    }

    static QStringList names(const QList<Tag>& tags) {
        QStringList out;
        for (const Tag& t : tags)
            out << t.name;
        return out;
    }

    std::unique_ptr<Defaults> defaults;
    QStringList toggled;
    int changes = 0;
    int dismissals = 0;
};

TEST_F(TagPicker, ArrowKeysAndReturnChooseAmongTheFilteredRows) {
    tag("plan");
    tag("place");
    tag("roadmap");
    auto picker = open();
    picker->setQuery("pl");
    ASSERT_EQ(names(picker->filteredTags()), QStringList({"place", "plan"}));

    picker->submit(); // no row chosen: the first match
    EXPECT_EQ(toggled, QStringList({"place"}));
    EXPECT_EQ(changes, 1);

    picker->moveDown();
    picker->moveDown();
    EXPECT_EQ(picker->focusedIndex(), 1);
    picker->moveDown(); // stays on the last row
    EXPECT_EQ(picker->focusedIndex(), 1);
    picker->submit();
    EXPECT_EQ(toggled.last(), "plan");
    EXPECT_EQ(picker->query(), "pl"); // choosing keeps the query

    picker->moveUp();
    picker->moveUp(); // up from the first row: none chosen
    EXPECT_FALSE(picker->focusedIndex());
    picker->moveUp();
    EXPECT_FALSE(picker->focusedIndex());

    picker->moveDown();
    picker->setQuery("pla"); // typing drops the chosen row
    EXPECT_FALSE(picker->focusedIndex());

    picker->setQuery("zz");
    picker->moveDown(); // no rows: index 0, nothing highlighted or chosen by it
    EXPECT_EQ(picker->focusedIndex(), 0);

    picker->escape();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(TagPicker, CreateIsOfferedFromTwoCharactersCountedAsGraphemes) {
    tag("plan");
    auto picker = open();
    const struct {
        const char* query;
        bool offered;
    } cases[] = {
        {"a", false},
        {"e\u0301", false},               // one character, two code units
        {"\U0001F44D", false},            // one emoji, a surrogate pair
        {"\U0001F44D\U0001F3FD", false},  // emoji with a skin tone: still one
        {"ab", true},
        {"  a  ", false},                 // trimmed first
        {"plan", false},                  // the listed tag has the name
        {"PLAN", false},
        {"plan ", true},                  // the trailing blank hides the tag from the list
        {"pla", true},
    };
    for (const auto& c : cases) {
        picker->setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(picker->shouldOfferCreate(), c.offered) << c.query;
    }
    picker->setQuery("ab ");
    EXPECT_EQ(picker->createButtonText(), "Create \"ab \"");
}

TEST_F(TagPicker, ReturnCreatesWithThePaletteColourAndFindsAnExistingName) {
    const Tag plan = tag("plan", "#ef4444");
    auto picker = open();
    ASSERT_TRUE(picker->showsEmptyState() == false);

    picker->setQuery("x"); // one character: no create button, Return still creates
    picker->submit();
    EXPECT_EQ(toggled, QStringList({"x"}));
    EXPECT_TRUE(picker->query().isEmpty());
    const auto created = std::find_if(picker->allTags().begin(), picker->allTags().end(),
                                      [](const Tag& t) { return t.name == "x"; });
    ASSERT_NE(created, picker->allTags().end());
    EXPECT_EQ(created->color, tagPalette().at('x' % 10));
    EXPECT_EQ(changes, 1);

    // "abc": 97 + 98 + 99 = 294, entry 4.
    picker->setQuery("abc");
    picker->submit();
    EXPECT_EQ(names(picker->allTags()).contains("abc"), true);
    EXPECT_EQ(store->findOrCreateTag("abc", "#000000").color, "#14b8a6");

    // A trailing blank offers to create, and creating finds the tag as it is.
    picker->setQuery("plan ");
    ASSERT_TRUE(picker->shouldOfferCreate());
    picker->beginCreateWithColor();
    picker->createPendingWithColor("#6b7280");
    EXPECT_EQ(toggled.last(), "plan");
    EXPECT_EQ(store->findOrCreateTag("plan", "#000000").id, plan.id);
    EXPECT_EQ(store->findOrCreateTag("plan", "#000000").color, "#ef4444");

    picker->setQuery("   ");
    const int before = toggled.size();
    picker->submit(); // blanks name nothing
    EXPECT_EQ(toggled.size(), before);
}

// A subject that cannot take a tag (a note that is not text) refuses the
// new one before it is made: it is not left in the list of tags.
TEST_F(TagPicker, ANewTagTheSubjectRefusesIsNotMade) {
    bool accepts = false;
    TagPickerModel::Host host;
    host.onToggleTag = [this](const Tag& tag) { toggled << tag.name; };
    host.acceptsNewTag = [&accepts] { return accepts; };
    TagPickerModel picker(*store, *defaults, host);
    picker.reloadTags();
    picker.setQuery("refused");
    picker.submit();
    EXPECT_TRUE(toggled.isEmpty());
    EXPECT_FALSE(names(store->allTags()).contains("refused"));
    EXPECT_EQ(picker.query(), "refused") << "kept, to try again";
    accepts = true;
    picker.submit();
    EXPECT_EQ(toggled, QStringList{"refused"});
    EXPECT_TRUE(names(store->allTags()).contains("refused"));
}

TEST_F(TagPicker, TheCreateSwatchesUseTheNameStoredAtTheClick) {
    auto picker = open();
    EXPECT_TRUE(picker->showsEmptyState());
    picker->setQuery("Launch  week");
    picker->beginCreateWithColor();
    ASSERT_EQ(picker->pendingCreateName(), "Launch week");
    picker->setQuery("Launch week 2");
    EXPECT_EQ(picker->createButtonText(), "Create \"Launch week 2\"");
    picker->createPendingWithColor("#8b5cf6");
    EXPECT_EQ(toggled, QStringList({"Launch week"}));
    EXPECT_FALSE(picker->pendingCreateName());
    ASSERT_EQ(picker->allTags().size(), 1);
    EXPECT_EQ(picker->allTags().first().color, "#8b5cf6");
}

TEST_F(TagPicker, RenameIntoAnotherTagsNameAsksToMergeThem) {
    const Tag plan = tag("Plan");
    const Tag other = tag("Other");
    addStored(thisWeek, {"C1", "C2"});
    store->toggleTag("C1", other.id);
    store->toggleTag("C2", plan.id);
    store->toggleTag("C2", other.id);
    auto picker = open();

    // A change of letter case alone writes nothing.
    picker->beginRename(plan);
    picker->setRenameDraft("plan");
    picker->commitRename();
    EXPECT_FALSE(picker->renamingTag());
    EXPECT_EQ(store->findOrCreateTag("plan", "#000000").name, "Plan");
    // Blanks leave rename mode without a change.
    picker->beginRename(plan);
    picker->setRenameDraft("  ");
    picker->commitRename();
    EXPECT_FALSE(picker->renamingTag());
    EXPECT_EQ(changes, 0);

    picker->beginRename(other);
    picker->setRenameDraft("PLAN");
    picker->commitRename();
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(store->confirmRequest());
    const ConfirmRequest request = *store->confirmRequest();
    EXPECT_EQ(request.title, QString::fromUtf8("A tag named ‘Plan’ already exists"));
    EXPECT_EQ(request.message,
              QString::fromUtf8("Merging will reassign every card using ‘Other’ to ‘Plan’, then delete ‘Other’."));
    EXPECT_EQ(request.confirmLabel, "Merge");
    EXPECT_FALSE(request.isDestructive);
    EXPECT_EQ(names(store->allTags()), QStringList({"Other", "Plan"})); // nothing written yet

    picker.reset(); // the popover is gone by the time the user confirms
    request.action();
    EXPECT_EQ(names(store->allTags()), QStringList({"Plan"}));
    EXPECT_EQ(names(storedCard("C1").tags), QStringList({"Plan"}));
    EXPECT_EQ(names(storedCard("C2").tags), QStringList({"Plan"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(TagPicker, RenameAndRecolourKeepTheOtherAttribute) {
    const Tag plan = tag("Plan", "#ef4444");
    auto picker = open();
    picker->beginRename(plan);
    picker->setRenameDraft("  Plan   B ");
    picker->commitRename();
    ASSERT_EQ(picker->allTags().size(), 1);
    EXPECT_EQ(picker->allTags().first().name, "Plan B");
    EXPECT_EQ(picker->allTags().first().color, "#ef4444");

    picker->beginRecolor(picker->allTags().first());
    picker->applyColor("#10b981");
    EXPECT_FALSE(picker->recoloringTag());
    EXPECT_EQ(picker->allTags().first().name, "Plan B");
    EXPECT_EQ(picker->allTags().first().color, "#10b981");
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(toggled.isEmpty()); // editing tags never chooses one
}

// A new name being typed is kept on disk (the field drafts' file) until the
// rename is done or cancelled; a rename of the same tag begun after a crash
// starts from it, another tag's from its own name.
TEST_F(TagPicker, ANameBeingTypedIsKeptOnDiskUntilTheRenameEnds) {
    const Tag plan = tag("Plan");
    const Tag other = tag("Other");
    const QString file = ComposerDrafts::fields().path();
    const auto kept = [&] {
        ComposerDrafts::fields().flush();
        QFile stored(file);
        return stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
    };
    {
        auto picker = open();
        picker->beginRename(plan);
        picker->setRenameDraft("Plan for the launch");
        EXPECT_TRUE(kept().contains("Plan for the launch")) << kept().toStdString();
    } // gone mid-rename, as in a crash
    auto picker = open();
    picker->beginRename(other);
    EXPECT_EQ(picker->renameDraft(), "Other");
    picker->cancelRename();
    picker->beginRename(plan);
    EXPECT_EQ(picker->renameDraft(), "Plan for the launch");
    picker->commitRename();
    EXPECT_EQ(names(store->allTags()), QStringList({"Other", "Plan for the launch"}));
    EXPECT_FALSE(kept().contains("Plan for the launch")) << kept().toStdString();

    picker->beginRename(other);
    picker->setRenameDraft("Never mind");
    picker->cancelRename();
    EXPECT_FALSE(kept().contains("Never mind")) << kept().toStdString();
}

// The search field's text, often a new tag's name, is kept on disk while it
// is typed; the next picker opened from the same place starts from it, until
// a tag is made from it, Escape lets it go or the field is emptied.
TEST_F(TagPicker, TheSearchTextIsKeptOnDiskForThePickerOfTheSamePlace) {
    tag("Planning");
    const QString file = ComposerDrafts::fields().path();
    const auto kept = [&] {
        ComposerDrafts::fields().flush();
        QFile stored(file);
        return stored.open(QIODevice::ReadOnly) ? QString::fromUtf8(stored.readAll()) : QString();
    };
    const QString card = QStringLiteral("tagSearch:card");
    {
        auto picker = open(card);
        picker->setQuery("Launch week");
        EXPECT_TRUE(kept().contains("Launch week")) << kept().toStdString();
    } // gone with the words in the field, as in a crash
    EXPECT_TRUE(open(QStringLiteral("tagSearch:filter"))->query().isEmpty());
    {
        auto picker = open(card);
        EXPECT_EQ(picker->query(), "Launch week");
        picker->submit(); // no tag matches: it is made
        EXPECT_EQ(toggled, QStringList({"Launch week"}));
        EXPECT_TRUE(picker->query().isEmpty());
    }
    EXPECT_FALSE(kept().contains("Launch week")) << kept().toStdString();
    EXPECT_TRUE(open(card)->query().isEmpty());

    for (const bool escape : {true, false}) {
        auto picker = open(card);
        picker->setQuery("Plan");
        ASSERT_TRUE(kept().contains("Plan")) << kept().toStdString();
        if (escape)
            picker->escape();
        else
            picker->setQuery({});
        EXPECT_FALSE(kept().contains("Plan")) << escape << kept().toStdString();
        EXPECT_TRUE(open(card)->query().isEmpty()) << escape;
    }
}

// The kept search comes back marked as kept, for the view to select it;
// Escape on it as it came back keeps it, and each place keeps its own.
TEST_F(TagPicker, AKeptSearchComesBackAsKeptAndEscapeOnItKeepsIt) {
    const QString cardA = QStringLiteral("tagSearch:card:A");
    open(cardA)->setQuery("proj");
    auto back = open(cardA);
    EXPECT_EQ(back->query(), "proj");
    EXPECT_TRUE(back->queryIsKept());
    back->escape();
    EXPECT_TRUE(open(QStringLiteral("tagSearch:card:B"))->query().isEmpty()) << "another card's search";
    auto again = open(cardA);
    EXPECT_EQ(again->query(), "proj");
    again->setQuery("projects");
    EXPECT_FALSE(again->queryIsKept());
    again->escape();
    EXPECT_TRUE(open(cardA)->query().isEmpty());
}

TEST_F(TagPicker, DeletingATagTakesItOffCardsAndTheList) {
    const Tag plan = tag("plan");
    addStored(thisWeek, {"C1"});
    store->toggleTag("C1", plan.id);
    auto picker = open();
    picker->setSelectedTagIds({plan.id});
    picker->deleteTag(plan);
    EXPECT_TRUE(picker->allTags().isEmpty());
    EXPECT_TRUE(storedCard("C1").tags.isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(TagPicker, ColourOnlyNoticeCountsExactHexNamesUntilDismissed) {
    const struct {
        const char* name;
        bool colorOnly;
    } cases[] = {{"#FF00aa", true}, {"#ff00a", false}, {"#ff00aa1", false}, {"ff00aa", false}, {"#gg00aa", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TagPickerModel::isColorOnlyName(c.name), c.colorOnly) << c.name;

    tag("#FF00aa");
    tag("ff00aa");
    auto picker = open();
    EXPECT_TRUE(picker->showHexNotice());
    EXPECT_EQ(picker->hexNoticeText(), "You have 1 color-only tags from the old system.");
    picker->dismissHexNotice();
    EXPECT_FALSE(picker->showHexNotice());
    EXPECT_EQ(defaults->boolValue(TagPickerModel::kHexNoticeDismissedKey), true);

    tag("#123456");
    auto again = open();
    EXPECT_EQ(again->colorOnlyTagCount(), 2);
    EXPECT_FALSE(again->showHexNotice());
}

} // namespace
