/*
 * Builds the shortcut once, at first use, and returns that same object afterwards.
 */
#include "ShortcutName.h"

namespace vantle {

const ShortcutName& ShortcutName::captureSnippet() {
    static const ShortcutName name{QStringLiteral("captureSnippet"),
                                   QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S)};
    return name;
}

} // namespace vantle
