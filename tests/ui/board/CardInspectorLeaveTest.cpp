// Leaving a card while a change made elsewhere is still offered: both texts
// are kept, whichever way the card is left, also after a crash; where the
// other text went is told now, or at the next start when the program ends.
#include "CardInspectorFixture.h"

#include "platform/Defaults.h"
#include "ui/agents/ComposerDrafts.h"
#include "ui/editor/core/KeptCopiesAnnouncement.h"
#include "ui/editor/core/KeptEditsNotice.h"
#include "vault/FolderManager.h"

#include <QFileInfo>

using namespace vantle;
using namespace vantle::test;

namespace {

using Field = CardInspectorModel::TextField;
using Telling = CardInspectorModel::Telling;

class LeavingAnOffer : public Inspector {
public:
    const QString notes = AppPaths::documentsDir() + "/vantle/notes";

    // The user typed `mine` into the focused fields, and an agent stored
    // `theirs` in each: offered, not written over.
    std::unique_ptr<CardInspectorModel> offered(const QList<Field>& fields) {
        auto inspector = open("A");
        for (const Field field : fields) {
            inspector->setFieldFocused(field, true);
            if (field == Field::title)
                inspector->setTitle("My title");
            else
                inspector->setDescription("My notes");
        }
        clock.advance(CardInspectorModel::kSaveDelayMs);
        changeElsewhere("A", [&](Card& card) {
            for (const Field field : fields)
                (field == Field::title ? card.title : card.description.emplace()) =
                    field == Field::title ? QStringLiteral("Agent title") : QStringLiteral("Agent notes");
        });
        inspector->setCard(*shownCard("A"));
        for (const Field field : fields)
            EXPECT_TRUE(inspector->outsideChange(field));
        return inspector;
    }
    static QString part(const char* field, const char* text) {
        return QStringLiteral("\nThe %1 written elsewhere, which yours replaced when you left the card:\n\n%2\n")
            .arg(QString::fromUtf8(field), QString::fromUtf8(text));
    }
};

TEST_F(LeavingAnOffer, BothTextsAreKeptAndTheNextStartSaysWhereWhenTheProgramEnds) {
    const struct {
        const char* name;
        QList<Field> fields;
        const char* noteName;
        QString note;
        const char* said;
    } cases[] = {
        {"title", {Field::title}, "My title", "# My title\n" + part("title", "Agent title"), "title"},
        {"description", {Field::description}, "Write the brief",
         "# Write the brief\n" + part("description", "Agent notes"), "description"},
        {"both", {Field::title, Field::description}, "My title",
         "# My title\n" + part("title", "Agent title") + part("description", "Agent notes"),
         "title and description"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(notes).removeRecursively();
        changeElsewhere("A", [](Card& card) {
            card.title = QStringLiteral("Write the brief");
            card.description = QStringLiteral("First draft");
        });
        auto inspector = offered(c.fields);
        store->showToast(QStringLiteral("before"), ToastMessage::ToastType::info);
        // Quit, SIGTERM, the session ending: the main window settles the
        // inspector as it goes.
        inspector->leaveCard(Telling::nextStart);
        inspector.reset();
        const QString note = notes + "/" + QString::fromUtf8(c.noteName) + " (unsaved).md";
        EXPECT_EQ(test::fileText(note), c.note);
        const Card stored = storedCard("A");
        if (c.fields.contains(Field::title)) {
            EXPECT_EQ(stored.title, "My title");
        }
        if (c.fields.contains(Field::description)) {
            EXPECT_EQ(stored.description, "My notes");
        }
        EXPECT_EQ(store->toast()->message, "before") << "no window to show a toast";

        // The next start says it until the person acts on it, and opens the
        // note itself.
        KeptEditsNotice::startAnnouncing(Defaults::standard());
        KeptCopiesAnnouncement announcement(Defaults::standard());
        ASSERT_EQ(announcement.lines().size(), 1);
        const KeptCopiesAnnouncement::Line& line = announcement.lines().first();
        EXPECT_EQ(line.copy, note);
        EXPECT_EQ(line.text, QStringLiteral("Kept your %1 of \"%2\" as the program quit; the %3 made elsewhere %4 "
                                            "kept in %5")
                                 .arg(QString::fromUtf8(c.said), stored.title,
                                      c.fields.size() > 1 ? QStringLiteral("changes") : QStringLiteral("change"),
                                      c.fields.size() > 1 ? QStringLiteral("were") : QStringLiteral("was"), note));
        EXPECT_TRUE(line.standsAlone);
        announcement.dismiss(note);
        EXPECT_TRUE(KeptCopiesAnnouncement(Defaults::standard()).lines().isEmpty());
    }
}

// Killed with the offer up: the next inspector offers it again from the
// words kept on disk, and leaving it then keeps both as well.
TEST_F(LeavingAnOffer, AfterACrashLeavingTheOfferAgainKeepsBoth) {
    // As a killed program left them: the agent's text stored, the user's
    // words kept for the card.
    changeElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent notes"); });
    ComposerDrafts::fields().setDraft("cardDescription:A", "My notes, typed on");
    auto inspector = open("A");
    ASSERT_EQ(inspector->description(), "My notes, typed on");
    ASSERT_EQ(inspector->outsideChange(Field::description), "Agent notes");
    store->selectCard(QStringLiteral("B"));
    EXPECT_EQ(storedCard("A").description, "My notes, typed on");
    const QString note = notes + "/Write the brief (unsaved).md";
    EXPECT_EQ(test::fileText(note), "# Write the brief\n" + part("description", "Agent notes"));
    EXPECT_EQ(store->toast()->message,
              "Kept your description; the change made elsewhere was replaced and kept in " + note);
    EXPECT_TRUE(ComposerDrafts::fields().draft("cardDescription:A").isEmpty()) << "settled";
}

// The note cannot be written (no notes folder, no home): neither text is
// written over; the user's words stay kept for the card, and its next
// inspector offers the choice again.
TEST_F(LeavingAnOffer, WhenTheOtherTextCannotBeKeptNeitherIsWrittenOver) {
    // A file where the notes folder would be, and a home that cannot be.
    const QString taken = store->folderManager().firstFolderOrDefault() + "/notes";
    QDir().mkpath(QFileInfo(taken).absolutePath());
    QDir(taken).removeRecursively();
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto inspector = offered({Field::description});
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/proc/self/vantle-no-such-folder");
    store->selectCard(QStringLiteral("B"));
    EXPECT_EQ(storedCard("A").description, "Agent notes");
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->type, ToastMessage::ToastType::error);
    EXPECT_TRUE(store->toast()->message.startsWith(
        "Your description waits in the card beside the change made elsewhere, which could not be kept in a note: "))
        << store->toast()->message.toStdString();
    inspector.reset(); // the inspector goes, and tries again
    qputenv("HOME", home);
    EXPECT_EQ(storedCard("A").description, "Agent notes");
    auto again = open("A");
    EXPECT_EQ(again->description(), "My notes");
    EXPECT_EQ(again->outsideChange(Field::description), "Agent notes");
}

// Words kept for a choice that was made after all (the stored text is the
// very text kept): let go as the card opens, and nothing is offered.
TEST_F(LeavingAnOffer, AKeptDraftEqualToTheStoredTextIsLetGo) {
    const QString file = ComposerDrafts::fields().path();
    const auto kept = [&] {
        ComposerDrafts::fields().flush();
        return test::fileText(file);
    };
    ComposerDrafts::fields().setDraft("cardDescription:A", "First draft");
    ComposerDrafts::fields().setDraft("cardTitle:A", "Write the brief");
    ASSERT_TRUE(kept().contains("First draft"));
    auto inspector = open("A");
    EXPECT_FALSE(inspector->outsideChange(Field::description));
    EXPECT_FALSE(inspector->outsideChange(Field::title));
    EXPECT_FALSE(inspector->hasUnsavedEdits());
    EXPECT_FALSE(kept().contains("First draft")) << kept().toStdString();
    EXPECT_FALSE(kept().contains("Write the brief")) << kept().toStdString();
}

} // namespace
