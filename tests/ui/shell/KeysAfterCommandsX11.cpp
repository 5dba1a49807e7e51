// The built program under an X server, sent a command's chord and the keys
// after it as one stream of real X key events, as a quick typist sends
// them: the keys go, in order, where the command's text is, chords
// included, wherever the keyboard was when the command came; none of them
// acts on the control that had the keys, nor on a note.
#include "platform/AppPaths.h"
#include "support/ProgramMcp.h"
#include "support/ProgramOnDisplay.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace vantle;

namespace {

using test::xdo;

const QStringList kNotes = {"alpha", "bravo", "delta"};

// Where the keyboard is before the command.
enum class Place { board, editor, outline, search };

class KeysAfterCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::ProgramOnDisplay::available())
            GTEST_SKIP() << "needs an X server and xdotool";
        vault = AppPaths::homeDir() + "/Notes";
        ASSERT_TRUE(QDir().mkpath(vault));
        for (const QString& name : kNotes) {
            QFile file(notePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original(name).toUtf8());
        }
        test::registerVault(vault);
        mcp = std::make_unique<test::ProgramMcp>(quint16(program.env.value("VANTLE_MCP_PORT").toUInt()));
    }

    QString notePath(const QString& name) const { return vault + "/" + name + ".md"; }
    static QString original(const QString& name) { return "# " + name + "\n\nThe " + name + " note.\n"; }

    void start() {
        window = program.start();
        ASSERT_FALSE(window.isEmpty()) << app.readAll().toStdString();
        QTest::qWait(1500); // the first reload of the files screen
    }
    // One key or chord, and a moment for the program to follow it: the
    // setting up, not the keys under test.
    void step(const QString& key) {
        ASSERT_TRUE(xdo({"key", "--clearmodifiers", key}));
        QTest::qWait(500);
    }
    void typeSlowly(const QString& text) {
        ASSERT_TRUE(xdo({"type", "--delay", "60", text}));
        QTest::qWait(800);
    }
    // The keys under test, one X event stream, `delayMs` between keys.
    void stream(const QStringList& names, int delayMs = 5) {
        ASSERT_TRUE(xdo(QStringList{"key", "--delay", QString::number(delayMs)} + names));
    }

    void keysTo(Place place) {
        switch (place) {
        case Place::board:
            break;
        case Place::editor:
            // alpha opened for typing from the files' search.
            step("ctrl+f");
            typeSlowly("alpha");
            step("Down");
            step("Return");
            break;
        case Place::outline:
            // The outline by Tab from the search field, the folder opened,
            // alpha chosen by its name: it is open, the outline keeps the keys.
            step("ctrl+f");
            step("Tab");
            step("Tab");
            step("End");
            step("Right");
            typeSlowly("alpha");
            break;
        case Place::search:
            step("ctrl+f");
            break;
        }
        QTest::qWait(700);
    }

    QStringList cardTitles() {
        const QJsonDocument reply = QJsonDocument::fromJson(mcp->callTool("list_tasks").toUtf8());
        QStringList titles;
        for (const QJsonValue& value : reply.object().value("cards").toArray())
            titles.append(value.toObject().value("title").toString());
        return titles;
    }
    // Waits for the note at `path` to hold `wanted`; what it holds.
    QString settled(const QString& path, const QString& wanted) {
        test::waitUntil([&] { return test::fileText(path) == wanted; }, 20000);
        return test::fileText(path);
    }
    // Every note but `except` as it was: none took a key, none went.
    void notesUntouched(const QString& except = {}) {
        for (const QString& name : kNotes) {
            if (name != except) {
                EXPECT_EQ(test::fileText(notePath(name)), original(name)) << name.toStdString();
            }
        }
    }

    QString vault;
    QString window;
    test::ProgramOnDisplay program;
    QProcess& app = program.app;
    std::unique_ptr<test::ProgramMcp> mcp;
};

const char* placeName(int place) {
    static const char* names[] = {"Board", "Editor", "Outline", "Search"};
    return names[place];
}

// Ctrl+N, a title and Return at once: the card is saved with its whole
// title, from the Board and from the Files screen wherever its keys are.
class NewCardKeys : public KeysAfterCommands, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(NewCardKeys, TheTitleTypedAfterCtrlNIsTheCardsWhole) {
    const auto [place, delayMs] = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(keysTo(Place(place)));
    const QString title = QStringLiteral("quick1ytazsisk");
    ASSERT_NO_FATAL_FAILURE(stream(QStringList{"ctrl+n"} + test::keyNames(title) + QStringList{"Return"}, delayMs));
    EXPECT_TRUE(test::waitUntil([&] { return cardTitles().contains(title); }, 20000))
        << "cards: " << cardTitles().join(", ").toStdString() << "\n"
        << app.readAll().toStdString();
    QTest::qWait(500);
    notesUntouched();
}

INSTANTIATE_TEST_SUITE_P(Places, NewCardKeys,
                         ::testing::Combine(::testing::Values(int(Place::board),
                                                              int(Place::editor),
                                                              int(Place::outline),
                                                              int(Place::search)),
                                            ::testing::Values(5, 20)),
                         [](const auto& info) {
                             return std::string(placeName(std::get<0>(info.param))) + "At" +
                                    std::to_string(std::get<1>(info.param)) + "ms";
                         });

// Ctrl+F, a query, Down, Return and words at once, wherever the keys are
// on the Files screen: the files' search takes the query, the note found
// opens, and the words are at the start of its text.
class SearchFilesKeys : public KeysAfterCommands, public ::testing::WithParamInterface<int> {};

TEST_P(SearchFilesKeys, CtrlFSearchesTheFilesAndTheWordsGoToTheNoteFound) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(keysTo(Place(GetParam())));
    ASSERT_NO_FATAL_FAILURE(
        stream(QStringList{"ctrl+f"} + test::keyNames("bravo") + QStringList{"Down", "Return"} + test::keyNames("new words ")));
    EXPECT_EQ(settled(notePath("bravo"), "new words " + original("bravo")), "new words " + original("bravo"))
        << app.readAll().toStdString();
    notesUntouched("bravo");
}

INSTANTIATE_TEST_SUITE_P(Places, SearchFilesKeys,
                         ::testing::Values(int(Place::editor),
                                           int(Place::outline)),
                         [](const auto& info) { return std::string(placeName(info.param)); });

// With the outline's keys on an open note, Ctrl+Shift+N and the keys after
// it at once: chords among them act in the new note, in their place, and a
// click while it is on its way sends none of the letters to the outline.
struct HeldChordCase {
    const char* name;
    QStringList after;  // the keys after the chord, one stream
    bool clickAtEnd;    // a click on the sidebar's header after them
    const char* note;   // what the new note then holds below its heading
};

void PrintTo(const HeldChordCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldChordKeys : public KeysAfterCommands, public ::testing::WithParamInterface<HeldChordCase> {};

TEST_P(HeldChordKeys, ChordsGoWhereTheLettersGo) {
    const HeldChordCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(keysTo(Place::outline));
    QStringList names = QStringList{"key", "--delay", "5", "ctrl+shift+n"} + c.after;
    if (c.clickAtEnd) {
        // The sidebar's "Files" header: nothing there takes the keys.
        names << "mousemove" << "--window" << window << "40" << "70" << "click" << "1";
    }
    ASSERT_TRUE(xdo(names));
    const QString created = vault + "/Untitled.md";
    const QString wanted = "# Untitled\n\n" + QString::fromUtf8(c.note);
    EXPECT_EQ(settled(created, wanted), wanted) << app.readAll().toStdString();
    QTest::qWait(1000);
    notesUntouched();
    EXPECT_EQ(QDir(vault).entryList({"*.md"}, QDir::Files, QDir::Name),
              QStringList({"Untitled.md", "alpha.md", "bravo.md", "delta.md"}))
        << "a note was moved or made";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldChordKeys,
    ::testing::Values(
        HeldChordCase{"CtrlBackspaceDeletesTheWordBefore",
                      test::keyNames("one two") + QStringList{"ctrl+BackSpace"} + test::keyNames("three"), false, "one three"},
        HeldChordCase{"CtrlZUndoesInTheNewNote", test::keyNames("one") + QStringList{"ctrl+z"} + test::keyNames("two"), false,
                      "two"},
        HeldChordCase{"AClickKeepsTheLettersForTheNote", test::keyNames("draft"), true, "draft"}),
    [](const ::testing::TestParamInfo<HeldChordCase>& info) { return std::string(info.param.name); });

} // namespace
