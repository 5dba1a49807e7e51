#pragma once

#include "store/ConfirmRequest.h"

class QWidget;

namespace vantle {

class ConfirmContent;
class Sheet;

// Asks a confirmation in a sheet of `owner`'s window (a question that
// belongs to a window of its own rather than to the window's overlay).
// Only the confirm button or Return runs the request's action, once, after
// the sheet has closed; Cancel, Escape and the window manager's close run
// nothing.
namespace ConfirmSheet {

Sheet* present(ConfirmRequest request, QWidget* owner);
// The confirmation a sheet shows, or null when it shows none.
ConfirmContent* contentOf(Sheet* sheet);

} // namespace ConfirmSheet

} // namespace vantle
