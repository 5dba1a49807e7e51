/*
 * Tells whether a key combination is already in use and words the refusal. refusal() asks
 * isProgramKey() and then isStandardKey(); the first looks in the list addProgramKeys() fills and
 * then through the live widgets, the second in Qt's standard bindings and a short fixed list.
 */
#include "TakenKeys.h"

#include "platform/GlobalShortcut.h"

#include <QAction>
#include <QApplication>
#include <QMetaEnum>
#include <QShortcut>
#include <QWidget>

namespace vantle {

namespace {

QList<QKeySequence>& registered() {
    static QList<QKeySequence> keys;
    return keys;
}

bool holds(const QList<QKeySequence>& sequences, QKeyCombination keys) {
    for (const QKeySequence& sequence : sequences) {
        // Only one-step sequences count: a shortcut "Ctrl+K, Ctrl+S" does not make Ctrl+K taken.
        if (sequence.count() == 1 && sequence[0] == keys)
            return true;
    }
    return false;
}

} // namespace

void TakenKeys::addProgramKeys(const QList<QKeySequence>& keys) {
    for (const QKeySequence& key : keys) {
        if (!registered().contains(key))
            registered().append(key);
    }
}

bool TakenKeys::isProgramKey(QKeyCombination keys) {
    if (holds(registered(), keys))
        return true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // findChildren() leaves out the window itself, so its own actions are added. Disabled
        // actions count too, as only their keys are compared.
        QList<QAction*> actions = window->actions() + window->findChildren<QAction*>();
        // Catches actions added to a widget whose parent lies outside this window.
        for (QWidget* widget : window->findChildren<QWidget*>())
            actions += widget->actions();
        for (QAction* action : std::as_const(actions)) {
            if (holds(action->shortcuts(), keys))
                return true;
        }
        for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
            if (holds(shortcut->keys(), keys))
                return true;
        }
    }
    return false;
}

bool TakenKeys::isStandardKey(QKeyCombination keys) {
    // The desktop's own table (its theme's, else Qt's for X11).
    const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int i = 0; i < standard.keyCount(); ++i) {
        // A standard key without a binding yields an empty list, which holds nothing.
        if (holds(QKeySequence::keyBindings(QKeySequence::StandardKey(standard.value(i))), keys))
            return true;
    }
    // Common to the desktops whatever the theme says: quit, save as.
    static const QList<QKeySequence> common{QKeySequence(Qt::CTRL | Qt::Key_Q),
                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    return holds(common, keys);
}

QString TakenKeys::refusal(QKeyCombination keys) {
    const QString shown = GlobalShortcut::displayText(keys);
    // Asked first, so a key that is both gets the program's own message; an empty result means
    // neither check matched.
    if (isProgramKey(keys))
        return QStringLiteral("vantle already uses %1.").arg(shown);
    if (isStandardKey(keys))
        return QStringLiteral("Programs use %1 for their own commands.").arg(shown);
    return {};
}

} // namespace vantle
