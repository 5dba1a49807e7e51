#pragma once

// Shift+F10 opens the context menu of the widget the keys are on, as the
// Menu key does: the desktop's other programs take both, and many
// keyboards have no Menu key.
namespace vantle::ContextMenuKey {

// Puts the rule on the whole application, once.
void install();

} // namespace vantle::ContextMenuKey
