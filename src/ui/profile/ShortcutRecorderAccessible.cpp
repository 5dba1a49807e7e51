/*
 * Presents the recorder to assistive tools as a button, and its painted clear mark as a child
 * button although no widget stands behind the mark. The child interface is made on first request,
 * registered with QAccessible and then looked up by its id. Whether it is offered is asked of the
 * field at each call, so the tree follows the recorder's state. Press actions end in the field's
 * own recording and clearing methods.
 */
#include "ShortcutRecorderAccessible.h"

#include "ShortcutRecorderField.h"
#include "ui/components/AccessibleFactory.h"

#include <QPointer>

namespace vantle {

namespace {

constexpr const char* kClearMarkName = "Clear shortcut";

// The drawn clear mark, pressed as a click on it would be.
class ClearMarkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit ClearMarkAccessible(ShortcutRecorderField* field) : m_field(field) {}

    bool isValid() const override { return m_field && m_field->showsClearMark(); }
    // The mark is only painted and has no QObject, so its interface is registered by hand and
    // found by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_field ? m_field->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_field.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? QString::fromLatin1(kClearMarkName) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!m_field)
            return {};
        const QRect local = m_field->clearMarkArea();
        // The area is in the field's coordinates while accessibility works in screen coordinates;
        // only the corner needs mapping, the size stays.
        return QRect(m_field->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        // isValid() is false for a destroyed field, so the test stops there before the pointer is
        // used.
        state.invisible = !isValid() || !m_field->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {QStringLiteral("Backspace")}; }
    void doAction(const QString& actionName) override {
        // The mark may have gone since the tool last looked, for example because recording began,
        // so this is checked again at the press.
        if (actionName == pressAction() && isValid())
            m_field->clearShortcut();
    }

private:
    // Becomes null when the field is destroyed, so an interface still held by then reports itself
    // invalid.
    QPointer<ShortcutRecorderField> m_field;
};

} // namespace

ShortcutRecorderAccessible::ShortcutRecorderAccessible(ShortcutRecorderField* field)
    : QAccessibleWidget(field, QAccessible::Button) {}

ShortcutRecorderAccessible::~ShortcutRecorderAccessible() {
    // Registration handed the interface to QAccessible, so it is deleted through its id; 0 means
    // none was ever made.
    if (m_clear)
        QAccessible::deleteAccessibleInterface(m_clear);
}

void ShortcutRecorderAccessible::install() {
    installAccessibleFactory<ShortcutRecorderField, ShortcutRecorderAccessible>();
}

ShortcutRecorderField* ShortcutRecorderAccessible::field() const {
    // The cast holds because the constructor accepts no other kind of widget.
    return static_cast<ShortcutRecorderField*>(widget());
}

QAccessibleInterface* ShortcutRecorderAccessible::clearMark() const {
    if (!m_clear)
        m_clear = QAccessible::registerAccessibleInterface(new ClearMarkAccessible(field()));
    return QAccessible::accessibleInterface(m_clear);
}

QAccessible::State ShortcutRecorderAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = field()->isRecording();
    return state;
}

int ShortcutRecorderAccessible::childCount() const { return field()->showsClearMark() ? 1 : 0; }

QAccessibleInterface* ShortcutRecorderAccessible::child(int index) const {
    return index == 0 && field()->showsClearMark() ? clearMark() : nullptr;
}

int ShortcutRecorderAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Testing the id first means that asking for an index never creates the mark.
    return m_clear && child == QAccessible::accessibleInterface(m_clear) && field()->showsClearMark() ? 0 : -1;
}

QAccessibleInterface* ShortcutRecorderAccessible::childAt(int x, int y) const {
    QAccessibleInterface* mark = child(0);
    // Both the point and the mark's rectangle are in screen coordinates.
    return mark && mark->rect().contains(x, y) ? mark : nullptr;
}

QStringList ShortcutRecorderAccessible::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ShortcutRecorderAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        if (field()->isRecording())
            field()->stopRecording();
        else
            field()->startRecording();
        // The press is fully handled here; passing it on as well could act on it twice.
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

} // namespace vantle
