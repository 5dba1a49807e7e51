#pragma once

#include "BoardGuiFixture.h"
#include "ui/editor/core/EditorCoreTestSupport.h"

#include "platform/Clock.h"
#include "ui/board/CardDetailInspector.h"

#include <QDateTime>

#include <memory>

namespace vantle::test {

// One card's inspector shown at its own width in a window of its own, with a
// hand-driven clock for the delayed work and a fixed present moment.
class InspectorGui : public BoardGui {
public:
    void SetUp() override {
        BoardGui::SetUp();
        now = QDateTime(QDate(2026, 12, 14), QTime(15, 0)).toSecsSinceEpoch();
        Clock::setSourceForTesting([this] { return now; });
    }
    void TearDown() override {
        inspector.reset();
        host.reset();
        Clock::setSourceForTesting({});
        BoardGui::TearDown();
    }

    CardDetailInspector& showInspector(const QString& id) {
        store->setSelectedCardId(id);
        // Its history is read elsewhere; the inspector opens once it is here.
        waitUntil([&] { return store->selectedCardActivityCache().contains(id); });
        // A second inspector: the first goes before the window it lives in.
        inspector.reset();
        host = std::make_unique<Backdrop>();
        host->resize(CardDetailInspector::kWidth, 760);
        inspector = std::make_unique<CardDetailInspector>(
            *store, *shownCard(id), [this] { ++closes; }, clock, host.get());
        inspector->setCommandFinder([](const QString& name) -> std::optional<QString> {
            if (name == "claude" || name == "claude-agent-acp")
                return QStringLiteral("/usr/local/bin/") + name;
            return std::nullopt;
        });
        inspector->setGeometry(0, 0, CardDetailInspector::kWidth, 760);
        host->show();
        QApplication::processEvents();
        return *inspector;
    }

    // A board of one card "A", with no tags yet, due on 16 December when
    // `dated`; no inspector shown.
    void startWithCardA(bool dated) {
        inspector.reset();
        execute(db(), QStringLiteral("DELETE FROM cards"));
        execute(db(), QStringLiteral("DELETE FROM tags"));
        reloadNow();
        addStored(thisWeek, {"A"});
        if (dated)
            store->updateCard("A", [](Card& card) { card.dueDate = QStringLiteral("2026-12-16"); });
    }

    // Another writer (an agent's tool) changes a card; the board reloads.
    void updateElsewhere(const QString& id, const std::function<void(Card&)>& change) {
        Card card = storedCard(id);
        change(card);
        db().updateCard(card);
        reloadNow();
        QApplication::processEvents();
    }

    ManualScheduler clock;
    double now = 0;
    std::unique_ptr<Backdrop> host;
    std::unique_ptr<CardDetailInspector> inspector;
    int closes = 0;
};

} // namespace vantle::test
