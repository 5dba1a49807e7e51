// What screen readers hear of the board: a tile's drawn checkbox tells of
// its card's change, and a reload's many tile changes reach them as one
// word for the list, while the tile with the keyboard still speaks. On an
// X server, where the accessibility layer can be switched on.
#include "BoardGuiFixture.h"

#include "ui/components/AccessibleEventBatch.h"

#include <QAccessible>

using namespace vantle;
using namespace vantle::test;

namespace {

struct Heard {
    QAccessible::Event type;
    QString name;
    QObject* object;
    bool checkedChanged;
};

QList<Heard>& heard() {
    static QList<Heard> events;
    return events;
}

void record(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    const bool checked = event->type() == QAccessible::StateChanged &&
                         static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked;
    heard().append({event->type(), iface ? iface->text(QAccessible::Name) : QString(), event->object(), checked});
}

// The accessibility layer on, as with a screen reader, with every event
// it would send recorded.
class Listening {
public:
    Listening() {
        heard().clear();
        // Nothing else on the desktop answers: the events stop here.
        QAccessible::setActive(true);
        m_previous = QAccessible::installUpdateHandler(record);
    }
    ~Listening() {
        QAccessible::installUpdateHandler(m_previous);
        QAccessible::setActive(false);
    }

private:
    QAccessible::UpdateHandler m_previous;
};

bool heardChecked(const QString& name) {
    for (const Heard& event : heard())
        if (event.checkedChanged && event.name == name)
            return true;
    return false;
}

} // namespace

TEST_F(BoardGui, ADrawnCheckboxTellsReadersWhenItsCardIsDone) {
    addStored(thisWeek, {"A", "B"});
    show();
    Listening listening;
    CardView* tile = column(thisWeek).list()->tileFor("A");
    ASSERT_TRUE(tile);
    ASSERT_FALSE(tile->hasControlWidgets()) << "the checkbox is drawn, not a widget";
    // Readers have met the tile and its marks.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(tile);
    ASSERT_TRUE(element);
    ASSERT_GT(element->childCount(), 0);

    store->toggleDone("A");
    ASSERT_TRUE(waitUntil([&] { return tile->card().isDone; }, 5000));
    EXPECT_TRUE(heardChecked(QStringLiteral("Mark as not done")))
        << "the drawn checkbox said nothing of its card's change";
    // The other tile's card did not change: it says nothing.
    EXPECT_FALSE(heardChecked(QStringLiteral("Mark as done")));
}

TEST_F(BoardGui, ABatchHoldsBackEventsUnderItsRootAndSaysOnceThatTheyChanged) {
    show();
    Listening listening;
    ColumnView& week = column(thisWeek);
    QWidget* inside = week.list();
    QWidget* outside = board;
    QWidget* focused = week.findChild<QAbstractButton*>();
    ASSERT_TRUE(focused);
    focused->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focused);

    const struct {
        const char* what;
        QWidget* widget;
        bool heardAtOnce;
    } cases[] = {
        {"under the root", inside, false},
        {"outside the root", outside, true},
        {"the widget with the keyboard", focused, true},
    };
    // A change of state under the root is news: it passes at once.
    {
        heard().clear();
        AccessibleEventBatch batch(&week);
        QAccessible::State checked;
        checked.checked = true;
        QAccessibleStateChangeEvent toggled(inside, checked);
        QAccessible::updateAccessibility(&toggled);
        EXPECT_EQ(heard().size(), 1);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard().clear();
        {
            AccessibleEventBatch batch(&week);
            QAccessibleEvent renamed(c.widget, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
            EXPECT_EQ(heard().size(), c.heardAtOnce ? 1 : 0);
        }
        int reorders = 0;
        for (const Heard& event : heard())
            reorders += event.type == QAccessible::ObjectReorder && event.object == &week;
        EXPECT_EQ(reorders, c.heardAtOnce ? 0 : 1) << "one word for the held events, none when none was held";
    }
    // After the batch, events flow again.
    heard().clear();
    QAccessibleEvent renamed(inside, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    EXPECT_EQ(heard().size(), 1);
}
