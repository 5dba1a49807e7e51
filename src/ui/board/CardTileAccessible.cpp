/*
 * Presents a card tile to assistive technology as a list item whose children are its child
 * widgets, followed by one interface for each mark the tile only draws. Mark interfaces are made
 * when first asked for and kept by registered id; each holds just an index and reads the tile's
 * current marks at every call, so new content needs no new interface. An action on a mark goes
 * back to the tile through pressControl. When the marks change, announceChanges compares the old
 * list with the new one by position and sends the matching events.
 */
#include "CardTileAccessible.h"

#include "CardView.h"
#include "ui/components/AccessibleFactory.h"

#include <QPointer>

namespace vantle {

namespace {

// A part the tile draws: a line of static text, or the checkbox or the
// priority dot while they are only drawn, which act as the widgets would.
class TileMarkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TileMarkAccessible(CardView* tile, int index) : m_tile(tile), m_index(index) {}

    // The tile may come to have fewer marks than when this was made: index 3 is invalid with three
    // marks and valid again with four. The other methods check this before they read a mark.
    bool isValid() const override { return m_tile && m_index < m_tile->accessibleMarks().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tile ? m_tile->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_tile.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        const CardView::Mark mark = m_tile->accessibleMarks().at(m_index);
        if (kind == QAccessible::Name)
            return mark.text;
        if (kind == QAccessible::Description)
            return mark.description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_tile->accessibleMarks().at(m_index).rect;
        // Marks are kept in the tile's coordinates while accessibility wants screen ones, so the
        // corner is mapped and the size kept.
        return QRect(m_tile->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        switch (kind()) {
        case CardView::Mark::Kind::checkbox:
            // As the widget that takes its place reads, a Tab stop after
            // the tile either way.
            return QAccessible::Button;
        case CardView::Mark::Kind::priority:
            return QAccessible::ButtonMenu;
        case CardView::Mark::Kind::text:
            break;
        }
        return QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !m_tile || !m_tile->isVisible();
        switch (kind()) {
        case CardView::Mark::Kind::checkbox:
            state.focusable = !state.invisible;
            break;
        case CardView::Mark::Kind::priority:
            state.focusable = !state.invisible;
            state.hasPopup = true;
            break;
        case CardView::Mark::Kind::text:
            state.readOnly = true;
            break;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && kind() != CardView::Mark::Kind::text)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        switch (kind()) {
        case CardView::Mark::Kind::checkbox:
            return {pressAction()};
        case CardView::Mark::Kind::priority:
            return {showMenuAction()};
        case CardView::Mark::Kind::text:
            break;
        }
        return {};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& actionName) override {
        // A reader may ask late, after the marks changed, so the action is checked against what
        // the mark is now. Text marks offer no action and so never reach pressControl.
        if (isValid() && actionNames().contains(actionName))
            m_tile->pressControl(kind());
    }

private:
    // An invalid mark counts as text, which gives it no action and no focus.
    CardView::Mark::Kind kind() const {
        return isValid() ? m_tile->accessibleMarks().at(m_index).kind : CardView::Mark::Kind::text;
    }

    // Turns null when the tile is destroyed, as this interface can still be asked afterwards.
    QPointer<CardView> m_tile;
    int m_index;
};

} // namespace

CardTileAccessible::CardTileAccessible(CardView* tile) : QAccessibleWidget(tile, QAccessible::ListItem) {}

// The marks have no QObject whose end would remove them from Qt's registry, so they are deleted by
// id here.
CardTileAccessible::~CardTileAccessible() {
    for (const QAccessible::Id id : std::as_const(m_marks))
        QAccessible::deleteAccessibleInterface(id);
}

void CardTileAccessible::install() {
    installAccessibleFactory<CardView, CardTileAccessible>();
}

CardView* CardTileAccessible::tile() const {
    return static_cast<CardView*>(widget());
}

// Fills every gap up to the index, so that position i in m_marks is always mark i: with two ids
// held, asking for index 4 makes marks 2, 3 and 4. Ids beyond the current marks stay for reuse.
QAccessibleInterface* CardTileAccessible::markAt(int index) const {
    while (m_marks.size() <= index)
        m_marks << QAccessible::registerAccessibleInterface(
            new TileMarkAccessible(tile(), int(m_marks.size())));
    return QAccessible::accessibleInterface(m_marks.at(index));
}

QAccessible::State CardTileAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (!tile()->isVisible())
        state.focusable = false;
    return state;
}

int CardTileAccessible::childCount() const {
    return QAccessibleWidget::childCount() + int(tile()->accessibleMarks().size());
}

QAccessibleInterface* CardTileAccessible::child(int index) const {
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    // With two child widgets and three marks, index 3 is mark 1 and index 5 gives null.
    const int mark = index - widgets;
    return mark < tile()->accessibleMarks().size() ? markAt(mark) : nullptr;
}

int CardTileAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Marks are sought first, since the base finds children by their widget and a mark has none.
    // One left over from a longer list gives -1, in step with childCount.
    for (int i = 0; i < m_marks.size(); ++i) {
        if (QAccessible::accessibleInterface(m_marks.at(i)) == child)
            return i < tile()->accessibleMarks().size() ? QAccessibleWidget::childCount() + i : -1;
    }
    return QAccessibleWidget::indexOfChild(child);
}

void CardTileAccessible::announceChanges(CardView* tile, const QList<CardView::Mark>& before,
                                         const QList<CardView::Mark>& now) {
    auto* tileInterface = dynamic_cast<CardTileAccessible*>(QAccessible::queryAccessibleInterface(tile));
    if (!tileInterface)
        return;
    // With another count, positions no longer pair up, so one reorder event stands in for the
    // events of single marks.
    if (before.size() != now.size()) {
        QAccessibleEvent reorder(tile, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
        return;
    }
    for (int i = 0; i < now.size(); ++i) {
        if (now.at(i).readsAs(before.at(i)))
            continue;
        QAccessibleInterface* mark = tileInterface->markAt(i);
        if (now.at(i).text != before.at(i).text) {
            QAccessibleEvent renamed(mark, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
        if (now.at(i).checked != before.at(i).checked) {
            QAccessible::State changed;
            // Names the flag that changed, not its new value.
            changed.checked = true;
            QAccessibleStateChangeEvent toggled(mark, changed);
            QAccessible::updateAccessibility(&toggled);
        }
    }
}

QStringList CardTileAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (tile()->look() == CardTileLook::normal)
        names.prepend(QAccessibleActionInterface::pressAction());
    return names;
}

void CardTileAccessible::doAction(const QString& actionName) {
    if (actionName == QAccessibleActionInterface::pressAction())
        tile()->activate();
    else
        QAccessibleWidget::doAction(actionName);
}

} // namespace vantle
