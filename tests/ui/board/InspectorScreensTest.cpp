// The card inspector, its popovers and the decisions list on screen:
// typing, keys and clicks reach the board, and pictures of each in both
// appearances.
#include "InspectorGuiFixture.h"

#include "model/DatabaseManager.h"
#include "model/DueDate.h"
#include "platform/Clock.h"
#include "support/FocusRingCheck.h"
#include "ui/agents/HarnessSetupSheet.h"
#include "ui/board/BoardIconButton.h"
#include "ui/board/CardDetailInspector.h"
#include "ui/board/CardInspectorHeader.h"
#include "ui/board/DecisionRowDelegate.h"
#include "ui/board/DecisionsModel.h"
#include "ui/board/DecisionsView.h"
#include "ui/board/DueDateButton.h"
#include "ui/board/LinkedFileRow.h"
#include "ui/board/OutsideChangeNotice.h"
#include "ui/board/TagPickerPopover.h"
#include "ui/components/ConfirmOverlay.h"
#include "ui/components/Fonts.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/ShadowUnderlay.h"
#include "ui/components/StyledButton.h"
#include "ui/components/TagChip.h"
#include "ui/components/Theme.h"
#include "ui/editor/FilePickerSheet.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace vantle;
using namespace vantle::test;

namespace {

// What a year of product meetings decides, newest first.
const QStringList kDecisionTitles = {
    QStringLiteral("Ship the export in the January release"),
    QStringLiteral("Keep the free plan at three boards"),
    QStringLiteral("Move standups to Tuesdays"),
    QStringLiteral("Drop the Windows beta until the sync rewrite lands"),
    QStringLiteral("Hire a second support engineer in March"),
    QStringLiteral("Use the new onboarding flow for every signup"),
    QStringLiteral("Retire the old pricing page after the launch"),
    QStringLiteral("Run the accessibility audit before each release"),
    QStringLiteral("Keep notes local-first; sync stays opt-in"),
    QStringLiteral("Publish the changelog every other Friday"),
    QStringLiteral("Move the design review to the first Monday of the month"),
    QStringLiteral("Cap agent runs at thirty minutes by default"),
    QStringLiteral("Send the survey to teams on the paid plan only"),
    QStringLiteral("Freeze the API for the partner launch"),
    QStringLiteral("Stop the email digest for inactive accounts"),
};

class InspectorScreens : public InspectorGui, public ::testing::WithParamInterface<ColorScheme> {
public:
    void SetUp() override {
        InspectorGui::SetUp();
        setUpLook(GetParam());
    }

    QString scheme() const { return GetParam() == ColorScheme::dark ? "dark" : "light"; }

    // A manual card with two tags, a due date, a description and a file.
    QString manualCard() {
        store->addCard(QStringLiteral("Draft the launch announcement"), thisWeek, CardSource::manual);
        const QString id = store->cardsByColumn().value(thisWeek).last().id;
        store->updateCard(id, [](Card& card) {
            card.description = QStringLiteral("Two paragraphs for the blog, one for the newsletter. "
                                              "Mention the pricing change and the new export.");
            card.dueDate = QStringLiteral("2026-12-16");
        });
        for (const auto& [name, color] : {std::pair{"launch", "#ec4899"}, {"writing", "#3b82f6"}})
            store->toggleTag(id, store->findOrCreateTag(name, color).id);
        FileEntry file;
        file.id = QStringLiteral("F1");
        file.folderPath = QDir::tempPath();
        file.relativePath = QStringLiteral("marketing/launch-plan.md");
        file.title = QStringLiteral("Launch plan");
        db().insertFileEntry(file);
        db().linkFile(id, file.id, false);
        reloadNow();
        return id;
    }

    // A card from a meeting, with context and a history as it happens:
    // found by a scan three hours ago, accepted from the Inbox, moved on by
    // Claude, who then linked a note to it.
    QString meetingCard(bool linkTheFile = true) {
        const double found = now - 3 * 3600;
        Clock::setSourceForTesting([found] { return found; });
        Card card = makeCard("M1", inbox);
        card.title = QStringLiteral("Send the pricing draft to Dana before Friday");
        card.source = CardSource::granola;
        card.sourceMeetingTitle = QStringLiteral("Pricing review");
        card.context =
            QStringLiteral("Dana: we should have the draft by Friday so legal can look at it on Monday.");
        card.createdAt = found;
        EXPECT_TRUE(store->addCard(card));
        Clock::setSourceForTesting([this] { return now; });
        db().moveCard("M1", inProgress, 0);
        db().insertCardEvent("M1", CardEvent::Kind::accepted, CardEvent::Actor::user, std::nullopt,
                             now - 600);
        db().insertCardEvent("M1", CardEvent::Kind::moved, CardEvent::Actor::claude,
                             QStringLiteral("In Progress"), now - 120);
        if (linkTheFile) {
            FileEntry file;
            file.id = QStringLiteral("F2");
            file.folderPath = QDir::tempPath();
            file.relativePath = QStringLiteral("pricing/draft.md");
            file.title = QStringLiteral("Pricing draft");
            db().insertFileEntry(file);
            db().linkFile("M1", file.id, false);
            db().insertCardEvent("M1", CardEvent::Kind::fileLinked, CardEvent::Actor::claude, std::nullopt,
                                 now - 2);
        }
        reloadNow();
        return QStringLiteral("M1");
    }

    void shoot(QWidget& widget, const QString& name) {
        QApplication::processEvents();
        save(widget.grab().toImage(), name + "-" + scheme());
    }
};

TEST_P(InspectorScreens, ManualCardShowsItsCopiesFilesAndNoFeed) {
    const QString id = manualCard();
    CardDetailInspector& view = showInspector(id);
    EXPECT_FALSE(view.sourceLine()->isVisible());
    EXPECT_EQ(view.titleField()->toPlainText(), "Draft the launch announcement");
    EXPECT_EQ(view.dueDateButton()->textLabel()->text(),
              relativeDueLabel("2026-12-16", now, DueCalendar::current()).has_value()
                  ? dueDateInfo(QStringLiteral("2026-12-16"))->label
                  : QString());
    // The date with its words, both tags as chips with their whole names
    // and "Add tag"; no control in the row is cut.
    EXPECT_TRUE(view.dueDateButton()->textLabel()->isVisible());
    ASSERT_EQ(view.tagChips().size(), 2);
    EXPECT_EQ(view.tagChips().first()->nameLabel()->text(), "launch");
    EXPECT_EQ(view.tagChips().last()->nameLabel()->text(), "writing");
    EXPECT_EQ(view.header()->tagButtonText(), "Add tag");
    EXPECT_EQ(view.tagButton()->accessibleName(), "Add tag");
    EXPECT_GE(view.dueDateButton()->button()->width(), view.dueDateButton()->button()->sizeHint().width());
    EXPECT_GE(view.tagButton()->width(), view.tagButton()->sizeHint().width());
    ASSERT_TRUE(view.fileRow("F1"));
    EXPECT_TRUE(view.fileRow("F1")->isVisible());
    EXPECT_EQ(view.fileRow("F1")->folderLabel()->text(), "marketing");
    EXPECT_EQ(view.filesHeading()->text(), QString::fromUtf8("LINKED FILES · 1"));
    EXPECT_FALSE(view.activitySection()->isVisible()); // only its creation
    EXPECT_FALSE(view.contextBlock()->isVisible());
    EXPECT_GE(view.descriptionField()->height(), 80);
    EXPECT_EQ(view.runButton()->symbol(), "play.fill");
    EXPECT_EQ(view.runButton()->toolTip(), "Run this card with Claude Code");
    shoot(*host, "inspector-manual");

    // A click on the file row asks the files section to open it.
    QTest::mouseClick(view.fileRow("F1"), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(store->pendingFileToOpen(), "F1");

    // Hovering eases the fill and the buttons in together, and out again.
    LinkedFileRow* row = view.fileRow("F1");
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovering());
    EXPECT_LT(row->hoverProgress(), 1.0);
    EXPECT_TRUE(waitUntil([&] { return row->hoverProgress() == 1.0; }));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_TRUE(waitUntil([&] { return row->hoverProgress() == 0.0; }));

    // "Attach" brings up the file picker for this card, once.
    QTest::mouseClick(view.attachButton(), Qt::LeftButton);
    QWidget* picker = view.filePicker();
    ASSERT_TRUE(qobject_cast<FilePickerSheet*>(picker));
    QTest::mouseClick(view.attachButton(), Qt::LeftButton);
    EXPECT_EQ(view.filePicker(), picker);
}

// Without Claude Code and its adapter the run button opens the set-up sheet,
// once, and its close button takes it away again.
TEST_P(InspectorScreens, RunButtonWithoutTheToolOpensItsSetUpSheet) {
    const QString id = manualCard();
    CardDetailInspector& view = showInspector(id);
    view.setCommandFinder([](const QString&) { return std::optional<QString>(); });
    EXPECT_EQ(view.runButton()->toolTip(), "Set up Claude Code to run this card");
    QSignalSpy requested(&view, &CardDetailInspector::harnessSetupRequested);
    QTest::mouseClick(view.runButton(), Qt::LeftButton);
    EXPECT_EQ(requested.size(), 1);
    auto* sheet = qobject_cast<HarnessSetupSheet*>(view.harnessSetup());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    QTest::mouseClick(view.runButton(), Qt::LeftButton);
    EXPECT_EQ(view.harnessSetup(), sheet);
    QPointer<HarnessSetupSheet> closing(sheet);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !closing;
    }));
}

// The set-up sheet closed with the window manager's close button, not its
// own: the run button opens it again.
TEST_P(InspectorScreens, SetUpSheetClosedByTheWindowManagerOpensAgain) {
    const QString id = manualCard();
    CardDetailInspector& view = showInspector(id);
    view.setCommandFinder([](const QString&) { return std::optional<QString>(); });
    QTest::mouseClick(view.runButton(), Qt::LeftButton);
    QPointer<QWidget> first = view.harnessSetup();
    ASSERT_TRUE(first);
    QWidget* sheetWindow = first->window();
    ASSERT_NE(sheetWindow, view.window()) << "the sheet is a window of its own";
    EXPECT_EQ(sheetWindow->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheetWindow->parentWidget(), view.window());
    sheetWindow->close(); // what the title bar's close button sends
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !first;
    }));
    QTest::mouseClick(view.runButton(), Qt::LeftButton);
    ASSERT_TRUE(view.harnessSetup());
    EXPECT_TRUE(view.harnessSetup()->isVisible());
}

TEST_P(InspectorScreens, MeetingCardShowsItsMeetingContextAndHistory) {
    meetingCard();
    EXPECT_EQ(store->findCard("M1")->columnId, inProgress);
    CardDetailInspector& view = showInspector("M1");
    ASSERT_TRUE(view.sourceLine()->isVisible());
    EXPECT_EQ(view.sourceLine()->text(), QString::fromUtf8("From Granola · Pricing review"));
    EXPECT_EQ(view.sourceLine()->toolTip(), "Transcript file not available");
    EXPECT_TRUE(view.contextBlock()->isVisible());
    ASSERT_TRUE(view.fileRow("F2")) << "the file Claude linked";
    EXPECT_FALSE(view.filesEmptyState()->isVisible());
    ASSERT_TRUE(view.activitySection()->isVisible());
    // In the order they happened, the scan's first.
    const QStringList sentences = view.activitySentences();
    EXPECT_EQ(sentences, (QStringList{"Created from Pricing review", "You accepted this from Inbox",
                                      "Claude moved this to In Progress", "Claude linked a file"}))
        << sentences.join('|').toStdString();
    shoot(*host, "inspector-meeting");
}

TEST_P(InspectorScreens, MeetingCardWithoutFilesOffersToOpenFiles) {
    meetingCard(false);
    CardDetailInspector& view = showInspector("M1");
    EXPECT_TRUE(view.filesEmptyState()->isVisible());
    EXPECT_EQ(view.filesEmptyButton()->text(), "Open Files");
    QTest::mouseClick(view.filesEmptyButton(), Qt::LeftButton);
    EXPECT_EQ(store->pendingSection(), AppSection::files);
}

TEST_P(InspectorScreens, TypingSavesOnceAndKeysRespectTextFocus) {
    addStored(thisWeek, {"A", "B"});
    CardDetailInspector& view = showInspector("A");
    QSignalSpy writes(store.get(), &BoardStore::cardsByColumnChanged);
    view.titleField()->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(view.titleField(), "ab");
    clock.advance(499);
    EXPECT_EQ(writes.count(), 0);
    clock.advance(1);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_TRUE(storedCard("A").title.endsWith("ab"));

    // Arrows belong to the text while it has focus.
    QTest::keyClick(view.titleField(), Qt::Key_Down);
    EXPECT_EQ(store->selectedCardId(), "A");
    QTest::keyClick(view.titleField(), Qt::Key_Escape);
    EXPECT_FALSE(view.textFieldHasFocus());
    EXPECT_EQ(closes, 0);

    // Without text focus they act on cards.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(store->selectedCardId(), "B");
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_P(InspectorScreens, OutsideChangesNeverLandUnderTheCaret) {
    addStored(thisWeek, {"A", "B"});
    CardDetailInspector& view = showInspector("A");
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    QTextEdit* title = view.titleField();
    title->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(title->hasFocus());
    title->selectAll();
    QTest::keyClicks(title, "Publish the release notes ");
    clock.advance(CardInspectorModel::kSaveDelayMs);
    EXPECT_EQ(storedCard("A").title, "Publish the release notes");
    // Anything changing on the board leaves the typed text and the caret.
    updateElsewhere("B", [](Card& card) { card.title = QStringLiteral("Book the room for the retro"); });
    QTest::keyClicks(title, "today");
    EXPECT_EQ(title->toPlainText(), "Publish the release notes today");
    clock.advance(CardInspectorModel::kSaveDelayMs);

    // A field with the focus is being edited: whether what was typed is
    // still waiting, already saved, or nothing was typed at all, an outside
    // change is offered, never put under the caret; the offer follows the
    // newest value; either choice leaves the keys in the field.
    using Field = CardInspectorModel::TextField;
    enum class Typed { waiting, saved, nothing };
    enum class Choice { theirs, mine };
    const struct {
        Field field;
        Typed typed;
        Choice choice;
    } cases[] = {
        {Field::description, Typed::waiting, Choice::theirs},
        {Field::description, Typed::saved, Choice::mine},
        {Field::description, Typed::nothing, Choice::mine},
        {Field::title, Typed::saved, Choice::mine},
        {Field::title, Typed::waiting, Choice::theirs},
        {Field::title, Typed::nothing, Choice::theirs},
    };
    // Each round starts from a text of its own; the user's words go in
    // after its first word, and an agent rewrites it twice meanwhile.
    const QStringList kStarts = {"Write the release notes", "Check the invoice totals", "Draft the pricing email",
                                 "Print the seating plan",  "Clean the tag list",       "Audit the access logs"};
    const char* const kAgentFirst = "Release notes drafted in notes/release-2.4.md";
    const char* const kAgentSecond = "Release notes drafted; waiting on the pricing numbers";
    int round = 0;
    for (const auto& c : cases) {
        const bool isTitle = c.field == Field::title;
        const std::string what = std::string(isTitle ? "title" : "description") + " typed " +
                                 std::to_string(int(c.typed)) + " choice " + std::to_string(int(c.choice));
        ++round;
        const auto writeElsewhere = [&](const QString& text) {
            updateElsewhere("A", [&](Card& card) {
                if (isTitle)
                    card.title = text;
                else
                    card.description = text;
            });
        };
        const QString start = kStarts[round - 1];
        writeElsewhere(start);
        QTextEdit* field = isTitle ? view.titleField() : view.descriptionField();
        OutsideChangeNotice* notice = isTitle ? view.titleNotice() : view.descriptionNotice();
        ASSERT_EQ(field->toPlainText(), start) << what;
        field->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(field->hasFocus()) << what;
        QTextCursor caret = field->textCursor();
        caret.setPosition(5); // after the first word
        field->setTextCursor(caret);
        QString mine = start;
        if (c.typed != Typed::nothing) {
            QTest::keyClicks(field, " and share");
            mine.insert(5, QStringLiteral(" and share"));
        }
        if (c.typed == Typed::saved)
            clock.advance(CardInspectorModel::kSaveDelayMs);
        const int caretAt = field->textCursor().position();

        for (const char* theirs : {kAgentFirst, kAgentSecond}) {
            writeElsewhere(QString::fromUtf8(theirs));
            EXPECT_EQ(field->toPlainText(), mine) << what << " after " << theirs;
            EXPECT_EQ(field->textCursor().position(), caretAt) << what;
            EXPECT_TRUE(notice->isVisible()) << what;
            EXPECT_EQ(view.model().outsideChange(c.field), QString::fromUtf8(theirs)) << what;
        }
        // A reload with nothing new neither moves the text nor re-offers.
        reloadNow();
        QApplication::processEvents();
        EXPECT_EQ(field->toPlainText(), mine) << what;
        if (c.field == Field::description) {
            EXPECT_FALSE(view.titleNotice()->isVisible()) << what;
        }
        if (round == 1)
            shoot(view, "inspector-outside-change");

        QTest::mouseClick(c.choice == Choice::theirs ? notice->showTheirsButton() : notice->keepMineButton(),
                          Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(field->hasFocus()) << what;
        EXPECT_FALSE(notice->isVisible()) << what;
        clock.advance(CardInspectorModel::kSaveDelayMs);
        const Card stored = storedCard("A");
        const QString storedText = isTitle ? stored.title : stored.description.value_or(QString());
        const QString kept = c.choice == Choice::theirs ? QString::fromUtf8(kAgentSecond) : mine;
        EXPECT_EQ(field->toPlainText(), kept) << what;
        EXPECT_EQ(storedText, kept) << what;
        if (c.choice == Choice::theirs) {
            // Taken in as an edit: Undo brings the user's text back.
            field->undo();
            EXPECT_EQ(field->toPlainText(), mine) << what;
        }
        // Settled: the next reload offers nothing again.
        reloadNow();
        QApplication::processEvents();
        EXPECT_FALSE(notice->isVisible()) << what;
        view.setFocus();
        clock.advance(CardInspectorModel::kSaveDelayMs);
        QApplication::processEvents();
    }

    // Without the focus and with nothing waiting, a change simply comes in.
    updateElsewhere("A", [](Card& card) { card.description = QStringLiteral("Agent, unwatched"); });
    EXPECT_EQ(view.descriptionField()->toPlainText(), "Agent, unwatched");
    EXPECT_FALSE(view.descriptionNotice()->isVisible());
}

// The whole inspector, its scrolling body included, is drawn on the
// surface colour.
TEST_P(InspectorScreens, TheBodyIsDrawnOnTheSurface) {
    addStored(thisWeek, {"A"});
    CardDetailInspector& view = showInspector("A");
    const QImage image = view.grab().toImage();
    const QColor surface = Theme::surface().resolved();
    for (const QPoint at :
         {QPoint(CardDetailInspector::kWidth / 2, 10), QPoint(CardDetailInspector::kWidth / 2, 740),
          QPoint(CardDetailInspector::kWidth - 8, 400)})
        EXPECT_EQ(image.pixelColor(at * image.devicePixelRatio()).name(), surface.name())
            << at.x() << "," << at.y();
}

// Beside the board the inspector casts its shadow to the left; the title
// being edited shows its rule; the empty description's placeholder gives
// way to the caret.
TEST_P(InspectorScreens, ShadowTitleRuleAndDescriptionPlaceholder) {
    addStored(thisWeek, {"A"});
    updateElsewhere("A", [](Card& card) { card.title = QStringLiteral("Book the venue for the team offsite"); });
    store->setSelectedCardId("A");
    constexpr int kLeft = 160;
    Backdrop page;
    page.resize(kLeft + CardDetailInspector::kWidth, 760);
    CardDetailInspector view(*store, *shownCard("A"), [] {}, clock, &page);
    view.setGeometry(kLeft, 0, CardDetailInspector::kWidth, 760);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::setActiveWindow(&page);
    QApplication::processEvents();

    // The shadow: black at 0.08, blurred over 16 points, 2 points to the
    // left. Next to the edge the page is darker than far from it.
    ASSERT_TRUE(view.shadow() && view.shadow()->isVisible());
    {
        const QImage shown = page.grab().toImage();
        const int y = 400;
        const QColor far = shown.pixelColor(kLeft - 60, y), near = shown.pixelColor(kLeft - 2, y);
        EXPECT_LT(near.lightness(), far.lightness()) << near.name().toStdString() << " beside the edge, "
                                                     << far.name().toStdString() << " away from it";
        // It takes no clicks: the page beside the edge gets them.
        EXPECT_EQ(page.childAt(kLeft - 2, y), nullptr);
    }

    // The title's rule shows only while the title has focus.
    QTextEdit* title = view.titleField();
    // Read from the page: the fields are transparent over the surface.
    const auto bottomRow = [&] {
        const QImage shown = page.grab().toImage();
        return shown.pixelColor(title->mapTo(&page, QPoint(title->width() / 2, title->height() - 1)));
    };
    const QColor surface = Theme::surface().resolved();
    EXPECT_EQ(bottomRow().name(), surface.name());
    title->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(title->hasFocus());
    EXPECT_NE(bottomRow().name(), surface.name()) << "no rule under the focused title";
    // Pictured with the shadow's reach of the page beside it, not the band.
    QApplication::processEvents();
    save(page.grab().toImage().copy(kLeft - 24, 0, CardDetailInspector::kWidth + 24, 760),
         "inspector-title-focused-" + scheme());

    // The empty description shows its placeholder until it takes the focus.
    QTextEdit* description = view.descriptionField();
    ASSERT_TRUE(description->toPlainText().isEmpty());
    const auto ink = [&] {
        const QImage shown = page.grab().toImage();
        const QRect area(description->viewport()->mapTo(&page, QPoint()), description->viewport()->size());
        int inked = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                inked += shown.pixelColor(x, y).name() != surface.name();
        return inked;
    };
    EXPECT_GT(ink(), 20) << "no placeholder while the description waits";
    description->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(description->hasFocus());
    EXPECT_EQ(bottomRow().name(), surface.name()) << "the rule stays after the title lost the focus";
    // The caret may blink into the picture: a few pixels at most.
    EXPECT_LT(ink(), 20) << "the placeholder stays under the caret";
    title->setFocus();
    QApplication::processEvents();
    EXPECT_GT(ink(), 20) << "the placeholder does not come back";
}

// The inspector takes its card from the board as the store publishes it,
// without a read of the database on the GUI thread at each board change.
TEST_P(InspectorScreens, TheCardComesFromTheBoardAsPublished) {
    addStored(thisWeek, {"A", "B"});
    CardDetailInspector& view = showInspector("A");
    // Another writer's row, not taken in by the board yet.
    Card written = storedCard("A");
    written.description = QStringLiteral("Written, not reloaded yet");
    db().updateCard(written);
    // A change here on the board.
    store->updateCard("B", [](Card& card) { card.title = QStringLiteral("Other"); });
    QApplication::processEvents();
    // What the board has taken in so far (a busy run may have reloaded it
    // by now), never the row straight from the database.
    ASSERT_TRUE(store->findCard("A"));
    EXPECT_EQ(view.descriptionField()->toPlainText(), store->findCard("A")->card.description.value_or(QString()));
    reloadNow();
    EXPECT_TRUE(waitUntil([&] { return view.descriptionField()->toPlainText() == "Written, not reloaded yet"; }))
        << view.descriptionField()->toPlainText().toStdString();
}

TEST_P(InspectorScreens, AMergeConfirmedAfterTheCardWasDeletedStillMerges) {
    const QString id = manualCard(); // tags "launch" and "writing"
    CardDetailInspector& view = showInspector(id);
    view.tagPickerPresented().setValue(true);
    TagPickerPopover* picker = view.tagPicker();
    ASSERT_TRUE(picker);
    const Tag launch = store->findOrCreateTag("launch", "#ec4899");
    picker->model().beginRename(launch);
    picker->model().setRenameDraft(QStringLiteral("Writing"));
    picker->model().commitRename();
    ASSERT_TRUE(store->confirmRequest());
    ASSERT_EQ(store->confirmRequest()->confirmLabel, "Merge");

    // An agent deletes the card while the question is up; its inspector goes.
    store->deleteCard(id);
    inspector.reset();
    QApplication::processEvents();
    const auto action = store->confirmRequest()->action;
    store->setConfirmRequest(std::nullopt);
    action();
    QApplication::processEvents();
    QStringList names;
    for (const Tag& tag : store->allTags())
        names << tag.name;
    EXPECT_FALSE(names.contains("launch")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("writing")) << names.join(',').toStdString();
}

TEST_P(InspectorScreens, CalendarPicksADayAndRemovesTheDate) {
    addStored(thisWeek, {"A"});
    CardDetailInspector& view = showInspector("A");
    EXPECT_EQ(view.dueDateButton()->textLabel()->text(), "Set due date");
    EXPECT_EQ(view.dueDateButton()->button()->accessibleName(), "Add due date");

    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
    MonthCalendarView* calendar = view.dueDateButton()->calendar();
    ASSERT_TRUE(calendar);
    EXPECT_FALSE(view.dueDateButton()->removeButton());
    EXPECT_EQ(calendar->model().displayedMonth(), QDate(2026, 12, 1));
    ASSERT_TRUE(calendar->cellFor(QDate(2026, 12, 14)));
    EXPECT_TRUE(calendar->cellFor(QDate(2026, 12, 14))->isToday());
    shoot(*view.dueDateButton()->button()->popover(), "duedate-calendar");

    QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(calendar->cellFor(QDate(2027, 2, 3)));
    QTest::mouseClick(calendar->cellFor(QDate(2027, 2, 3)), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(storedCard("A").dueDate, "2027-02-03");
    EXPECT_FALSE(view.dueDateButton()->presented().value());
    EXPECT_EQ(view.dueDateButton()->dueDate(), "2027-02-03");

    view.dueDateButton()->openPicker();
    ASSERT_TRUE(view.dueDateButton()->calendar());
    EXPECT_EQ(view.dueDateButton()->calendar()->model().displayedMonth(), QDate(2027, 2, 1));
    EXPECT_TRUE(view.dueDateButton()->calendar()->cellFor(QDate(2027, 2, 3))->isSelectedDay());
    ASSERT_TRUE(view.dueDateButton()->removeButton());
    shoot(*view.dueDateButton()->button()->popover(), "duedate-calendar-picked");
    // The selected day reads white on its dark fill, in either appearance.
    {
        DayCellButton* picked = view.dueDateButton()->calendar()->cellFor(QDate(2027, 2, 3));
        QWidget* popover = view.dueDateButton()->button()->popover();
        const QImage image = popover->grab().toImage();
        const QRect cell(picked->mapTo(popover, QPoint(0, 0)), picked->size());
        const QColor fill = Theme::inverseSurface().resolved();
        EXPECT_COLOR_NEAR(image.pixelColor(cell.topLeft() + QPoint(4, cell.height() / 2)), fill);
        EXPECT_INK_NEAR(inkIn(image, cell.adjusted(4, 4, -4, -4), fill), QColor(Qt::white));
    }
    QTest::mouseClick(view.dueDateButton()->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(storedCard("A").dueDate);
}

// A word longer than a line (a pasted address) in the title, the
// description or the context wraps inside the inspector's width; nothing
// asks the inspector to grow.
TEST_P(InspectorScreens, ALongWordWrapsInsideTheInspector) {
    const QString word = QString(200, QLatin1Char('w'));
    Card card = makeCard("L", thisWeek);
    card.title = word;
    card.description = word;
    card.context = word;
    ASSERT_TRUE(store->addCard(card));
    CardDetailInspector& view = showInspector("L");
    QApplication::processEvents();
    for (QTextEdit* field : {view.titleField(), view.descriptionField()}) {
        SCOPED_TRACE(field->accessibleName().toStdString());
        EXPECT_LE(field->document()->idealWidth(), field->viewport()->width() + 1);
        EXPECT_GT(field->height(), 2 * QFontMetrics(field->font()).lineSpacing()) << "not wrapped";
    }
    EXPECT_LE(view.contextText()->width(), CardDetailInspector::kWidth);
    EXPECT_LE(view.minimumSizeHint().width(), CardDetailInspector::kWidth);
}

// Opened by keys the calendar rings the keys' day at once; opened by a click
// it shows no ring (it would read as a choice and cover today's mark) until
// a key moves the day.
TEST_P(InspectorScreens, TheCalendarRingsItsDayOnlyForKeys) {
    addStored(thisWeek, {"A"});
    CardDetailInspector& view = showInspector("A");
    const auto ringed = [&] {
        MonthCalendarView* calendar = view.dueDateButton()->calendar();
        return calendar && calendar->hasFocus() && calendar->ringShown();
    };
    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(view.dueDateButton()->calendar());
    ASSERT_TRUE(waitUntil([&] { return view.dueDateButton()->calendar()->hasFocus(); }));
    EXPECT_TRUE(ringed()) << "opened by Ctrl+D";
    view.dueDateButton()->presented().setValue(false);
    QApplication::processEvents();

    QTest::mouseClick(view.dueDateButton()->button(), Qt::LeftButton);
    ASSERT_TRUE(view.dueDateButton()->calendar());
    ASSERT_TRUE(waitUntil([&] { return view.dueDateButton()->calendar()->hasFocus(); }));
    EXPECT_FALSE(ringed()) << "opened by a click";
    QTest::keyClick(view.dueDateButton()->calendar(), Qt::Key_Right);
    EXPECT_TRUE(ringed()) << "after a key";
}

// The header's quiet words and the linked files' "Attach" are secondary
// text; "Remove due date" is a plain red text button, not a tertiary one.
TEST_P(InspectorScreens, HeaderAndFilesLabelsTakeTheirColourRoles) {
    const ColorScheme scheme = GetParam();
    addStored(thisWeek, {"A"});
    const QString dated = manualCard(); // a date, two tags, a linked file
    struct Case {
        const char* name;
        QString card;
        std::function<QColor(CardDetailInspector&)> shown;
        ThemeColor expected;
    };
    const auto label = [](QLabel* (*of)(CardDetailInspector&)) {
        return [of](CardDetailInspector& view) { return shownTextColor(of(view)); };
    };
    const Case cases[] = {
        {"Set due date", "A", label([](CardDetailInspector& v) { return v.dueDateButton()->textLabel(); }),
         Theme::textSecondary()},
        {"Add tag", "A", label([](CardDetailInspector& v) { return v.header()->tagButtonLabel(); }),
         Theme::textSecondary()},
        {"+1", dated, label([](CardDetailInspector& v) { return v.header()->tagButtonLabel(); }),
         Theme::textSecondary()},
        {"Attach", dated, [](CardDetailInspector& v) { return v.attachButton()->shownLabelColor(); },
         Theme::textSecondary()},
        {"Remove due date", dated,
         [](CardDetailInspector& v) {
             v.dueDateButton()->openPicker();
             QApplication::processEvents();
             StyledButton* remove = v.dueDateButton()->removeButton();
             EXPECT_TRUE(remove);
             if (!remove)
                 return QColor();
             EXPECT_EQ(remove->buttonStyle().kind(), ButtonStyle::interactivePlain().kind());
             EXPECT_EQ(remove->font().pointSizeF(), Fonts::system(13, QFont::Medium).pointSizeF());
             EXPECT_EQ(remove->font().weight(), QFont::Medium);
             return remove->shownLabelColor();
         },
         Theme::dangerText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inspector.reset();
        CardDetailInspector& view = showInspector(c.card);
        QApplication::processEvents();
        EXPECT_EQ(c.shown(view).name().toStdString(), c.expected.resolved(scheme).name().toStdString());
        EXPECT_EQ(c.shown(view).alpha(), c.expected.resolved(scheme).alpha());
    }
    EXPECT_EQ(inspector->header()->tagButtonText(), "Add tag");
}

// The picker is one surface: below its few rows the list shows the
// popover's own fill, not the window's background.
TEST_P(InspectorScreens, TagPickerListLiesOnThePopoversSurface) {
    const QString id = manualCard(); // tags "launch" and "writing"
    CardDetailInspector& view = showInspector(id);
    view.tagPickerPresented().setValue(true);
    TagPickerPopover* picker = view.tagPicker();
    ASSERT_TRUE(picker);
    QWidget* popover = view.tagButton()->popover();
    ASSERT_TRUE(popover);
    QApplication::processEvents();
    QScrollArea* list = picker->scrollArea();
    const QImage image = popover->grab().toImage();
    const QPoint below = list->mapTo(popover, QPoint(list->width() / 2, list->height() - 6));
    EXPECT_EQ(image.pixelColor(below).name().toStdString(), Theme::surface().resolved().name().toStdString());
    const QPoint padding = picker->mapTo(popover, QPoint(3, picker->height() / 2));
    EXPECT_EQ(image.pixelColor(padding).name().toStdString(),
              Theme::surface().resolved().name().toStdString());
}

TEST_P(InspectorScreens, TagPickerAddsAndAStaleChipIsNotPutBack) {
    addStored(thisWeek, {"A"});
    const Tag plan = store->findOrCreateTag("plan", "#3b82f6");
    const Tag place = store->findOrCreateTag("place", "#f59e0b");
    store->findOrCreateTag("#a1b2c3", "#a1b2c3");
    store->toggleTag("A", plan.id);
    reloadNow();
    CardDetailInspector& view = showInspector("A");
    ASSERT_EQ(view.tagChips().size(), 1);

    view.tagPickerPresented().setValue(true);
    TagPickerPopover* picker = view.tagPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->rowFor(plan.id));
    EXPECT_TRUE(picker->rowFor(plan.id)->isChecked());
    EXPECT_TRUE(picker->hexNotice()->isVisible());
    QTest::keyClicks(picker->searchField(), "pl");
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    shoot(*view.tagButton()->popover(), "tagpicker-open");
    QTest::keyClick(picker->searchField(), Qt::Key_Return); // "place", listed first
    QApplication::processEvents();
    ASSERT_EQ(storedCard("A").tags.size(), 2);
    EXPECT_EQ(storedCard("A").tags.last().id, place.id);
    EXPECT_EQ(view.model().tags().size(), 2);
    EXPECT_TRUE(picker->rowFor(place.id)->isChecked());
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(view.tagPickerPresented().value());

    // An agent takes "plan" off meanwhile; until the board reloads, the chip
    // still shows it.
    execute(db(), QStringLiteral("DELETE FROM card_tags WHERE cardId = 'A' AND tagId = '%1'").arg(plan.id));
    ASSERT_EQ(storedCard("A").tags.size(), 1);
    ASSERT_EQ(view.tagChips().first()->tag().id, plan.id);
    view.tagChips().first()->removeButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(storedCard("A").tags.size(), 1);
    EXPECT_EQ(storedCard("A").tags.first().id, place.id);
    ASSERT_EQ(view.tagChips().size(), 1);
    EXPECT_EQ(view.tagChips().first()->tag().id, place.id);
}

// Each of the tag picker's states in a picture: no tags yet, the create
// row, a row renamed, a row recoloured, and the merge question.
TEST_P(InspectorScreens, TagPickerStatesAndTheMergeQuestion) {
    addStored(thisWeek, {"A"});
    for (const Tag& tag : store->allTags())
        store->deleteTag(tag.id);
    reloadNow();
    CardDetailInspector& view = showInspector("A");
    auto* overlay = new ConfirmOverlay(host.get(), *store);
    view.tagPickerPresented().setValue(true);
    TagPickerPopover* picker = view.tagPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->emptyLabel()->isVisible());
    EXPECT_EQ(picker->emptyLabel()->text(), "No tags yet. Type to create one.");
    shoot(*view.tagButton()->popover(), "tagpicker-no-tags");

    QTest::keyClicks(picker->searchField(), "launch");
    ASSERT_TRUE(waitUntil([&] { return picker->createButton()->isVisible(); }));
    shoot(*view.tagButton()->popover(), "tagpicker-create");
    // The create button opens the colour choice of the tag to create.
    QTest::mouseClick(picker->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->createSwatches() && picker->createSwatches()->isVisible(); }));
    EXPECT_TRUE(view.tagPickerPresented().value());
    shoot(*view.tagButton()->popover(), "tagpicker-create-colours");
    QTest::keyClick(picker->searchField(), Qt::Key_Escape);
    ASSERT_FALSE(view.tagPickerPresented().value());

    const Tag launch = store->findOrCreateTag("launch", "#f472b6");
    const Tag release = store->findOrCreateTag("release", "#60a5fa");
    reloadNow();
    view.tagPickerPresented().setValue(true);
    picker = view.tagPicker();
    ASSERT_TRUE(picker);
    picker->model().beginRename(launch);
    ASSERT_TRUE(
        waitUntil([&] { return picker->rowFor(launch.id) && picker->rowFor(launch.id)->renameField(); }));
    shoot(*view.tagButton()->popover(), "tagpicker-rename");
    picker->model().cancelRename();
    picker->model().beginRecolor(release);
    ASSERT_TRUE(
        waitUntil([&] { return picker->rowFor(release.id) && picker->rowFor(release.id)->swatchRow(); }));
    shoot(*view.tagButton()->popover(), "tagpicker-recolor");

    // A rename into a name another tag has asks to merge them.
    picker->model().beginRename(launch);
    picker->model().setRenameDraft("release");
    picker->model().commitRename();
    ASSERT_TRUE(store->confirmRequest());
    ASSERT_TRUE(
        waitUntil([&] { return overlay->backdropProgress() >= 0.999 && overlay->cardProgress() >= 0.999; }));
    EXPECT_EQ(overlay->titleLabel()->text(),
              QString::fromUtf8("A tag named \u2018release\u2019 already exists"));
    shoot(*host, "tag-merge-question");
    overlay->cancel();
}

TEST_P(InspectorScreens, DecisionsListNewestFirstAndATapSelects) {
    {
        auto empty = std::make_unique<DecisionsView>(*store, [](const Card&) {});
        empty->resize(900, 600);
        empty->show();
        EXPECT_TRUE(empty->emptyState()->isVisible());
        EXPECT_TRUE(empty->rows().isEmpty());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(empty.get()));
        // The message wraps within its 380, its lines evened out (no last
        // word alone), and shows every line.
        QLabel* message = nullptr;
        for (QLabel* label : empty->emptyState()->findChildren<QLabel*>())
            if (label->text() == "Decisions captured from Granola meetings will appear here.")
                message = label;
        ASSERT_TRUE(message);
        EXPECT_LE(message->width(), 380);
        EXPECT_LT(message->width(), 300) << "not evened out";
        EXPECT_EQ(message->heightForWidth(message->width()), message->heightForWidth(380));
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        shoot(*empty, "decisions-empty");
    }
    const struct {
        const char* id;
        const char* column;
        const char* title;
        const char* snippet;
        const char* meeting;
        double age;
    } cards[] = {
        {"D1", "done", "Ship the export in the January release", nullptr, "Roadmap review", 86400 * 3},
        {"D2", "progress", "Keep the free plan at three boards",
         "We agreed to keep three boards on the free plan and revisit in Q2 once the usage numbers are in. "
         "Marketing wants to test a two-board limit in one region first, which would need its own pricing "
         "page "
         "and a separate onboarding flow, so that stays out of scope. Sales asked for a note to existing "
         "customers "
         "before anything changes, and support wants the help centre updated the same day.",
         "Pricing review", 3600},
        {"D3", "week", "Move standups to Tuesdays", nullptr, nullptr, 60},
    };
    for (const auto& c : cards) {
        const QString column = QString(c.column) == "done"   ? done
                               : QString(c.column) == "week" ? thisWeek
                                                             : inProgress;
        Card card = makeCard(c.id, column, store->cardsByColumn().value(column).size());
        card.title = c.title;
        card.cardType = CardType::decision;
        if (c.snippet)
            card.contextSnippet = QString::fromUtf8(c.snippet);
        if (c.meeting)
            card.sourceMeetingTitle = QString::fromUtf8(c.meeting);
        card.createdAt = now - c.age;
        db().insertCard(card);
    }
    reloadNow();
    QStringList tapped;
    DecisionsView view(*store, [&](const Card& card) {
        tapped << card.id;
        store->selectCard(card.id);
    });
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    QStringList order;
    for (const Card& card : view.rows())
        order << card.id;
    EXPECT_EQ(order, QStringList({"D3", "D2", "D1"}));
    // Rows have no hover look, the pointer included.
    EXPECT_NE(view.list()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(view.emptyState()->isVisible());
    const int width = view.list()->viewport()->width();
    const auto long_ = DecisionRowDelegate::layout(view.rows().at(1), width, false, false);
    EXPECT_TRUE(long_.summaryText.endsWith(QString::fromUtf8("…"))) << long_.summaryText.toStdString();
    EXPECT_LE(long_.summary.height(), 2 * QFontMetrics(Fonts::system(13)).lineSpacing());
    EXPECT_TRUE(DecisionRowDelegate::layout(view.rows().at(0), width, true, false).summary.isNull());
    shoot(view, "decisions-list");

    const QPoint onLong = view.rowRect(1).topLeft() + QPoint(300, 10);
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, onLong);
    EXPECT_EQ(tapped, QStringList({"D2"}));
    EXPECT_EQ(store->selectedCardId(), "D2");
    QTest::mouseClick(view.list()->viewport(), Qt::LeftButton, {}, onLong);
    EXPECT_FALSE(store->selectedCardId()); // a second tap clears it
}

// The list is drawn row by row as it scrolls, with no widget per row, and
// kept by card id; Tab reaches it, the arrows move between rows, the row
// the keys are on shows the focus ring and is read out by its title, and
// Return or Space opens it.
TEST_P(InspectorScreens, DecisionsAreDrawnAsTheyScrollInAndTakeKeys) {
    for (int i = 0; i < 300; ++i) {
        Card card = makeCard(QStringLiteral("D%1").arg(i), thisWeek, i);
        card.title = kDecisionTitles[i % kDecisionTitles.size()];
        card.cardType = CardType::decision;
        card.createdAt = now - i;
        if (i == 1)
            card.contextSnippet = QStringLiteral("Agreed in the review");
        db().insertCard(card);
    }
    reloadNow();
    QStringList tapped;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    layout->addWidget(before);
    auto* view = new DecisionsView(*store, [&](const Card& card) { tapped << card.id; }, &window);
    layout->addWidget(view, 1);
    window.resize(900, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    before->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(view->rows().size(), 300);
    EXPECT_LT(view->findChildren<QWidget*>().size(), 30) << "a widget for each row";

    // One more decision: one row goes in, the others stay as they were.
    QSignalSpy resets(&view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&view->model(), &QAbstractItemModel::dataChanged);
    const int measured = view->delegate().rowsMeasured();
    Card fresh = makeCard(QStringLiteral("Dnew"), thisWeek, 300);
    fresh.title = QStringLiteral("Rename Inbox to Triage for new accounts");
    fresh.cardType = CardType::decision;
    fresh.createdAt = now + 10;
    db().insertCard(fresh);
    reloadNow();
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(view->rows().first().id, "Dnew");
    // The new row and the one that was first, nothing else, are measured.
    EXPECT_LE(view->delegate().rowsMeasured() - measured, 2);

    // A title that grows wraps onto more lines: its row is measured again.
    const auto itemHeight = [&](int row) { return view->list()->visualRect(view->model().index(row)).height(); };
    const int shortRow = itemHeight(6);
    updateElsewhere(QStringLiteral("D5"), [](Card& card) {
        card.title = QStringLiteral("Keep the free plan at three boards, move shared links, the export and agent "
                                    "runs to the paid plan, and write to every team on the free plan before the "
                                    "January release");
    });
    EXPECT_EQ(view->rows().at(6).id, "D5");
    EXPECT_GT(itemHeight(6), shortRow);
    EXPECT_EQ(itemHeight(6) - view->rowRect(6).height(), DecisionRowDelegate::kRowGap) << "the row is cut";
    EXPECT_EQ(view->list()->visualRect(view->model().index(7)).top(),
              view->list()->visualRect(view->model().index(6)).bottom() + 1)
        << "the next row is not moved down";

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->list()->hasFocus()) << "Tab does not reach the list";
    EXPECT_EQ(view->list()->currentIndex().row(), 0);
    QTest::keyClick(view->list(), Qt::Key_Down);
    EXPECT_EQ(view->list()->currentIndex().row(), 1);
    QTest::keyClick(view->list(), Qt::Key_Down);
    ASSERT_EQ(view->list()->currentIndex().row(), 2);
    QApplication::processEvents();
    {
        const QImage shown = view->list()->viewport()->grab().toImage();
        const QColor ring = Theme::focusRing().resolved();
        const auto edgeOf = [&](int row) {
            const QRect rect = view->rowRect(row);
            return shown.pixelColor(rect.left() + 1, rect.center().y());
        };
        const QColor edge = edgeOf(2);
        EXPECT_LE(std::abs(edge.red() - ring.red()) + std::abs(edge.green() - ring.green()) +
                      std::abs(edge.blue() - ring.blue()),
                  30)
            << edge.name().toStdString() << " where the ring " << ring.name().toStdString() << " goes";
        EXPECT_NE(edgeOf(1), edge) << "the ring on a row the keys are not on";
    }
    {
        // The picture is the list as the decisions section shows it: the
        // field the keys came from is the test's, not part of it. Above the
        // first row lies only the list's own background.
        QApplication::processEvents();
        const QImage picture = view->grab().toImage();
        const QRect first = view->rowRect(0).translated(view->list()->viewport()->mapTo(view, QPoint(0, 0)));
        ASSERT_GT(first.top(), 4);
        const QColor ground = picture.pixelColor(picture.width() / 2, first.top() / 2);
        int farthest = 0;
        for (int y = 0; y < first.top() - 2; ++y)
            for (int x = 0; x < picture.width() - 16; ++x) { // the scroll bar aside
                const QColor c = picture.pixelColor(x, y);
                farthest = std::max(farthest, std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                                  std::abs(c.blue() - ground.blue()));
            }
        EXPECT_LE(farthest, 6) << "something drawn above the first decision";
        save(picture, "decisions-keys-" + scheme());
    }

    // A screen reader reads the list and the row the keys are on.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view->list());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(QAccessible::Name), "Decisions");
    QAccessibleInterface* focused = list->focusChild();
    ASSERT_TRUE(focused) << "no row has the focus";
    EXPECT_EQ(focused->role(), QAccessible::ListItem);
    EXPECT_EQ(focused->text(QAccessible::Name), kDecisionTitles[1]);
    EXPECT_EQ(focused->text(QAccessible::Description), "Agreed in the review");

    QTest::keyClick(view->list(), Qt::Key_Return);
    EXPECT_EQ(tapped, QStringList({"D1"}));
    QTest::keyClick(view->list(), Qt::Key_End);
    QTest::keyClick(view->list(), Qt::Key_Space);
    EXPECT_EQ(tapped, QStringList({"D1", "D299"}));
    // The last row scrolled in and is drawn.
    QApplication::processEvents();
    const QRect last = view->rowRect(300);
    EXPECT_TRUE(view->list()->viewport()->rect().contains(last)) << last.y();
    const QImage end = view->list()->viewport()->grab().toImage();
    EXPECT_NE(end.pixelColor(last.left() + 4, last.center().y()), Theme::appBackground().resolved());
    // Shift+Tab leaves the list again.
    QTest::keyClick(view->list(), Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());
}

// Rows are painted in the theme's colours of the moment: a list shown before
// a switch of the appearance looks like one opened after it.
TEST_P(InspectorScreens, DecisionsFollowAnAppearanceSwitch) {
    for (int i = 0; i < 3; ++i) {
        Card card = makeCard(QStringLiteral("D%1").arg(i), thisWeek, i);
        card.title = kDecisionTitles[i];
        card.cardType = CardType::decision;
        card.contextSnippet = QStringLiteral("Agreed in the weekly review");
        card.sourceMeetingTitle = QStringLiteral("Weekly review");
        card.createdAt = now - i;
        db().insertCard(card);
    }
    reloadNow();
    const ColorScheme other = GetParam() == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    DecisionsView switched(*store, [](const Card&) {});
    switched.resize(700, 400);
    switched.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&switched));
    test::spin(100);
    Appearance::shared().setScheme(other);
    test::spin(100);
    DecisionsView fresh(*store, [](const Card&) {});
    fresh.resize(700, 400);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    const int allowed = fresh.width() * fresh.height() / 1000;
    test::waitUntil(
        [&] { return test::pixelsThatDiffer(switched.grab().toImage(), fresh.grab().toImage()) <= allowed; }, 2500);
    EXPECT_LE(test::pixelsThatDiffer(switched.grab().toImage(), fresh.grab().toImage()), allowed);
    Appearance::shared().setScheme(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, InspectorScreens,
                         ::testing::Values(ColorScheme::dark, ColorScheme::light),
                         [](const auto& info) { return info.param == ColorScheme::dark ? "dark" : "light"; });

} // namespace
