// The inspector's linked files in pictures: the empty card in its two
// offers, and the rows of every badge kind with the pointer on one of them.
#include "InspectorGuiFixture.h"
#include "support/SettledGrab.h"

#include "ui/board/CardDetailInspector.h"
#include "ui/board/LinkedFileRow.h"
#include "ui/components/StyledButton.h"

#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

class InspectorFilesScreens : public InspectorGui, public ::testing::WithParamInterface<ColorScheme> {
public:
    void SetUp() override {
        InspectorGui::SetUp();
        setUpLook(GetParam());
    }
    QString scheme() const { return GetParam() == ColorScheme::dark ? "dark" : "light"; }

    QString cardIn(const QString& title) {
        store->addCard(title, thisWeek, CardSource::manual);
        return store->cardsByColumn().value(thisWeek).last().id;
    }
    void addFile(const QString& id, const QString& relativePath, const QString& title,
                 const QString& cardId = {}) {
        FileEntry file;
        file.id = id;
        file.folderPath = QDir::tempPath();
        file.relativePath = relativePath;
        file.title = title;
        db().insertFileEntry(file);
        if (!cardId.isEmpty())
            db().linkFile(cardId, id, false);
    }
    // The inspector's top, where the title and the files are.
    QImage top(CardDetailInspector& view) { return settledGrab(view).copy(0, 0, view.width(), 360); }
};

} // namespace

// No files on the card: "Open Files" while the folders hold none, "Attach a
// file" once any file is there.
TEST_P(InspectorFilesScreens, TheEmptyFilesCardOffersWhatTheFoldersAllow) {
    const QString id = cardIn(QStringLiteral("Plan the offsite"));
    for (const bool anyFiles : {false, true}) {
        SCOPED_TRACE(anyFiles);
        if (anyFiles)
            addFile("F9", "venues/shortlist.md", "Venue shortlist");
        reloadNow();
        ASSERT_EQ(store->hasAnyFiles(), anyFiles);
        CardDetailInspector& view = showInspector(id);
        ASSERT_TRUE(view.filesEmptyState());
        ASSERT_TRUE(waitUntil([&] { return view.filesEmptyState()->isVisible(); }));
        EXPECT_EQ(view.filesEmptyButton()->text(), anyFiles ? "Attach a file" : "Open Files");
        save(top(view), QStringLiteral("inspector-no-files-%1-%2")
                            .arg(anyFiles ? "attach" : "open-files", scheme()));
    }
}

// Each badge kind in a row, and the pointer moved onto one row: its fill
// and buttons come up, the others stay as they were.
TEST_P(InspectorFilesScreens, LinkedFileRowsWithEachBadgeAndOneUnderThePointer) {
    const QString id = cardIn(QStringLiteral("Send the venue brief"));
    addFile("F1", "notes/brief.md", "Venue brief", id);
    addFile("F2", "contract.pdf", "Contract", id);
    addFile("F3", "a/b/photos/hall.jpeg", "Hall photo", id);
    addFile("F4", "budget.csv", "Budget", id);
    reloadNow();
    CardDetailInspector& view = showInspector(id);
    for (const char* file : {"F1", "F2", "F3", "F4"})
        ASSERT_TRUE(waitUntil([&] { return view.fileRow(file) && view.fileRow(file)->isVisible(); })) << file;

    // The pointer comes into the window, then onto the row, as a hand moves it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    LinkedFileRow* hovered = view.fileRow("F2");
    QTest::mouseMove(host.get(), QPoint(host->width() / 2, host->height() - 10));
    QTest::mouseMove(host.get(), hovered->mapTo(host.get(), hovered->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return hovered->hoverProgress() == 1.0; }, 2000));
    EXPECT_TRUE(hovered->isHovering());
    for (const char* other : {"F1", "F3", "F4"})
        EXPECT_FALSE(view.fileRow(other)->isHovering()) << other;
    save(top(view), "inspector-linked-files-hover-" + scheme());
}

INSTANTIATE_TEST_SUITE_P(Appearances, InspectorFilesScreens,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });
