#pragma once

// The inspector's editing model on a real store with a manual clock, the
// card "A" chosen and every board write counted.
#include "store/StoreOpsFixture.h"
#include "ui/editor/core/EditorCoreTestSupport.h"

#include "ui/board/CardInspectorModel.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace vantle::test {

class Inspector : public StoreOps {
public:
    void SetUp() override {
        StoreOps::SetUp();
        addStored(thisWeek, {"A", "B", "C"});
        addStored(inProgress, {"X"});
        Card a = storedCard("A");
        db().updateCard([&] {
            a.title = QStringLiteral("Write the brief");
            a.description = QStringLiteral("First draft");
            return a;
        }());
        reloadNow();
        store->setSelectedCardId(QStringLiteral("A"));
        writes = std::make_unique<QSignalSpy>(store.get(), &BoardStore::cardsByColumnChanged);
    }

    std::unique_ptr<CardInspectorModel> open(const QString& id) {
        return std::make_unique<CardInspectorModel>(*store, *shownCard(id), clock, [this] { ++closes; });
    }

    // A change made by another writer (an agent's tool), seen by the board.
    void changeElsewhere(const QString& id, const std::function<void(Card&)>& change) {
        Card card = storedCard(id);
        change(card);
        db().updateCard(card);
        reloadNow();
        writes->clear();
    }

    ManualScheduler clock;
    std::unique_ptr<QSignalSpy> writes;
    int closes = 0;
};

} // namespace vantle::test
