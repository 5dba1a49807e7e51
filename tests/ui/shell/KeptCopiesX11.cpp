// Words the last session could not save, met at the next start in the
// built program read over AT-SPI: said under the top bar, naming the note,
// at every start until the person acts; Open shows the note, which offers
// the words back, and once they are in it the copy is gone.
#include "AtspiProgram.h"

#include "support/ProgramOnDisplay.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace vantle {
namespace {

using namespace test;

class KeptCopiesX11 : public AtspiProgram {};

TEST_F(KeptCopiesX11, EachCopyIsSaidUntilActedOnAndItsWordsComeBack) {
    const QString vault = AppPaths::homeDir() + "/Notes";
    const QString note = vault + "/plan.md";
    const QString copy = vault + "/plan (unsaved).md";
    ASSERT_TRUE(QDir().mkpath(vault));
    for (const auto& [path, text] : {std::pair{note, "# Plan\n\nbody\n"}, {copy, "# Plan\n\nbody\nkept words\n"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    registerVault(vault);
    // As a session that ended with the words set aside leaves it.
    Defaults(AppPaths::configDir() + "/defaults.json").setArray("editor.keptUnsavedEdits", QJsonArray{copy});
    const QString line = "Unsaved edits of \"plan\" from the last session were kept in " + copy;

    start(true);
    ASSERT_TRUE(waitUntil([&] { return shows(line); }, 60000)) << log();
    // Longer than any toast stays.
    spin(4000);
    EXPECT_TRUE(shows(line)) << "gone before the person acted";

    // Not acted on: said again at the next start.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000)) << log();
    start(true);
    ASSERT_TRUE(waitUntil([&] { return shows(line); }, 60000)) << log();

    ASSERT_TRUE(press("Open"));
    ASSERT_TRUE(waitUntil([&] { return shows("Restore Edits"); }, 30000)) << log();
    EXPECT_TRUE(shows("Unsaved edits of this note were kept in " + copy + "."));
    EXPECT_FALSE(shows(line)) << "acted on";
    ASSERT_TRUE(press("Restore Edits"));
    EXPECT_TRUE(waitUntil([&] { return fileText(note) == "# Plan\n\nbody\nkept words\n"; }, 20000))
        << fileText(note).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(copy); }, 20000)) << "no longer needed";
}

} // namespace
} // namespace vantle
