/*
 * Stores each shortcut's keys as one integer in the defaults and puts new keys to the registered
 * binder before writing them. setKeys and reset go through take first and touch the defaults only
 * when it succeeds; retake offers the stored keys again and writes nothing. Changes to the
 * defaults come back as `changed` with the bare shortcut name, whoever made them.
 */
#include "ShortcutSettings.h"

#include "platform/Defaults.h"

namespace vantle {

ShortcutSettings::ShortcutSettings(Defaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    connect(&m_defaults, &Defaults::changed, this, [this](const QString& key) {
        // An empty name gives the bare prefix, so "KeyboardShortcuts_captureSnippet" is reported
        // as "captureSnippet".
        static const QString prefix = defaultsKey({});
        if (key.startsWith(prefix))
            emit changed(key.mid(prefix.size()));
    });
}

ShortcutSettings& ShortcutSettings::shared() {
    // Never deleted, so references to it stay valid while the program shuts down.
    static ShortcutSettings* settings = new ShortcutSettings(Defaults::standard());
    return *settings;
}

QString ShortcutSettings::defaultsKey(const QString& name) {
    return QStringLiteral("KeyboardShortcuts_") + name;
}

std::optional<QKeyCombination> ShortcutSettings::keys(const ShortcutName& name) const {
    const std::optional<qint64> stored = m_defaults.integer(defaultsKey(name.name));
    if (!stored)
        return name.defaultKeys;
    // Zero is what setKeys writes for a cleared shortcut; a missing value means the default
    // instead.
    if (*stored == 0)
        return std::nullopt;
    const QKeyCombination keys = QKeyCombination::fromCombined(int(*stored));
    // A value written by hand that no desktop grab could hold reads as the default.
    return isAcceptable(keys) ? std::optional(keys) : std::optional(name.defaultKeys);
}

void ShortcutSettings::setBinder(const QString& name, QObject* owner, Binder binder) {
    m_binders.insert(name, Binding{owner, std::move(binder)});
}

bool ShortcutSettings::take(const QString& name, std::optional<QKeyCombination> keys) {
    const auto found = m_binders.constFind(name);
    // With no binder, or once its owner is gone, nothing can refuse, so the keys are simply
    // recorded.
    if (found == m_binders.constEnd() || !found->owner || !found->binder)
        return true;
    QString why;
    const bool taken = found->binder(keys, &why);
    // A success also clears the reason left by an earlier refusal.
    setProblem(name, taken ? QString() : why);
    return taken;
}

bool ShortcutSettings::setKeys(const ShortcutName& name, std::optional<QKeyCombination> keys) {
    // Refused before the binder is asked, so the name's problem text stays as it was.
    if (keys && !isAcceptable(*keys))
        return false;
    if (!take(name.name, keys))
        return false;
    m_defaults.setNumber(defaultsKey(name.name), keys ? keys->toCombined() : 0);
    return true;
}

bool ShortcutSettings::reset(const ShortcutName& name) {
    if (!take(name.name, name.defaultKeys))
        return false;
    m_defaults.remove(defaultsKey(name.name));
    return true;
}

bool ShortcutSettings::retake(const ShortcutName& name) {
    return take(name.name, keys(name));
}

void ShortcutSettings::setProblem(const QString& name, const QString& problem) {
    if (m_problems.value(name) == problem)
        return;
    if (problem.isEmpty())
        m_problems.remove(name);
    else
        m_problems.insert(name, problem);
    emit problemChanged(name);
}

bool ShortcutSettings::isAcceptable(QKeyCombination keys) {
    const int key = int(keys.key());
    const bool letterOrDigit =
        (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    const Qt::KeyboardModifiers held = keys.keyboardModifiers();
    const Qt::KeyboardModifiers allowed =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;
    // Ctrl+S passes; Shift+S lacks a needed modifier, Ctrl+F5 is no letter or digit, and a keypad
    // digit carries a modifier outside the allowed set.
    return letterOrDigit && (held & ~allowed) == 0 &&
           (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace vantle
