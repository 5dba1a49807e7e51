// The files' search in the built program, driven by one stream of real X
// events from the Board of a profile that has been used before: Ctrl+F, a
// query matching one note, and the result opened by Down and Return or by a
// click; the words typed next land in that note, no other note changes, and
// only the editor reads as focused over AT-SPI.
#include "AtspiProgram.h"

#include <gtest/gtest.h>

namespace vantle {
namespace {

using namespace test;

struct SearchCase {
    const char* name;
    bool earlierSearch; // a search done and cleared before, in the same session
    bool click;         // the result clicked, else Down and Return
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchKeys : public AtspiProgram, public ::testing::WithParamInterface<SearchCase> {
protected:
    void SetUp() override {
        AtspiProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vault = AppPaths::homeDir() + "/Notes";
        ASSERT_TRUE(QDir().mkpath(vault));
        // The note searched for sorts after the others, so that it is not the
        // index's first.
        for (const char* name : {"alpha", "beta", "chart", "delta", "echo", "fjord", "glyph", "zephyr"}) {
            const QString path = vault + "/" + name + ".md";
            const QString text = QStringLiteral("# %1\n\nBody of %1.\n").arg(QString::fromLatin1(name));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
            notes.insert(path, text);
        }
        registerVault(vault);
    }

    // A session that indexed the folder and showed its notes, then quit.
    void useOnce() {
        start(true);
        ASSERT_TRUE(waitFor("Files", ATSPI_ROLE_INVALID, 60000)) << log();
        ASSERT_TRUE(press("Files")) << log();
        ASSERT_TRUE(waitFor("Search files")) << log();
        ASSERT_TRUE(key("ctrl+f"));
        ASSERT_TRUE(xdotool({"type", "--delay", "40", "zephyr"}));
        ASSERT_TRUE(waitFor("zephyr", ATSPI_ROLE_LIST_ITEM)) << log();
        // Left on the Board, where the next session starts.
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(key("ctrl+1"));
        ASSERT_TRUE(waitGone("Search files"));
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(30000)) << log();
    }

    // The rows the results list shows.
    QList<Node> results() {
        QList<Node> rows;
        for (const Node& node : walk())
            if (node.role == ATSPI_ROLE_LIST_ITEM && node.parentName == QStringLiteral("Search results"))
                rows << node;
        return rows;
    }

    // Every object of the program that can take the keys and reads as
    // focused, shown or not.
    QStringList focusedObjects() {
        QStringList found;
        std::function<void(AtspiAccessible*, int)> visit = [&](AtspiAccessible* parent, int depth) {
            for (const auto& child : childrenOf(parent)) {
                if (hasState(child.get(), ATSPI_STATE_FOCUSED) && hasState(child.get(), ATSPI_STATE_FOCUSABLE)) {
                    GError* error = nullptr;
                    const AtspiRole role = atspi_accessible_get_role(child.get(), &error);
                    g_clear_error(&error);
                    found << QString::fromUtf8(atspi_role_get_name(role)) + " \"" + nameOf(child.get()) + "\"";
                }
                if (depth < 40)
                    visit(child.get(), depth + 1);
            }
        };
        if (auto app = application())
            visit(app.get(), 0);
        return found;
    }

    QString vault;
    QMap<QString, QString> notes; // path → text as written
};

TEST_P(SearchKeys, TheWordsLandInTheNoteSearchedFor) {
    const SearchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(useOnce());
    start(true);
    ASSERT_TRUE(waitFor("Files", ATSPI_ROLE_INVALID, 60000)) << log();
    spin(1000);
    if (c.earlierSearch) {
        ASSERT_TRUE(xdotool(QStringList{"key", "--delay", "10", "ctrl+f"} + keyNames("beta")));
        ASSERT_TRUE(waitUntil([&] {
            const QList<Node> rows = results();
            return rows.size() == 1 && rows.first().name == "beta";
        })) << log();
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(key("ctrl+1"));
        ASSERT_TRUE(waitGone("Search files"));
    }

    const QString words = QStringLiteral("typedwords");
    if (c.click) {
        ASSERT_TRUE(xdotool(QStringList{"key", "--delay", "10", "ctrl+f"} + keyNames("zeph")));
        QList<Node> rows;
        ASSERT_TRUE(waitUntil([&] {
            rows = results();
            return rows.size() == 1 && rows.first().name == "zephyr";
        })) << log();
        const QPoint at = rows.first().rect.center();
        ASSERT_TRUE(xdotool(QStringList{"mousemove", QString::number(at.x()), QString::number(at.y()),
                                        "click", "1", "key", "--delay", "10"} +
                            keyNames(words)));
    } else {
        ASSERT_TRUE(xdotool(QStringList{"key", "--delay", "10", "ctrl+f"} + keyNames("zeph") +
                            QStringList{"Down", "Return"} + keyNames(words)));
    }

    const QString target = vault + "/zephyr.md";
    const QString wanted = words + notes.value(target);
    EXPECT_TRUE(waitUntil([&] { return fileText(target) == wanted; }, 20000))
        << fileText(target).toStdString() << "\n" << log();
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        if (it.key() != target) {
            EXPECT_EQ(fileText(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
        }
    // The keys are in the editor alone: the row that had them no longer
    // reads as focused.
    EXPECT_TRUE(waitUntil([&] { return focusedObjects() == QStringList{"text \"Editor\""}; }, 5000))
        << focusedObjects().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchKeys,
                         ::testing::Values(SearchCase{"FirstSearchDownReturn", false, false},
                                           SearchCase{"FirstSearchClick", false, true},
                                           SearchCase{"LaterSearchDownReturn", true, false},
                                           SearchCase{"LaterSearchClick", true, true}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantle
