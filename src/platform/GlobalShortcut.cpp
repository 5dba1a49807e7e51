/*
 * Spells a key combination as text, with the modifiers in a fixed order whatever order they were
 * pressed in.
 */
#include "GlobalShortcut.h"

namespace vantle {

QString GlobalShortcut::displayText(QKeyCombination keys) {
    QString text;
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    const int key = int(keys.key());
    // Qt's codes for these keys equal their characters. Others appear as hex: Meta with F1 gives
    // "Meta+0x1000030".
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        text += QChar(key);
    else
        text += QStringLiteral("0x%1").arg(key, 0, 16);
    return text;
}

} // namespace vantle
