#pragma once

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace vantle {

class TagColorSwatch;

// What the tag picker's rows and the picker itself both draw and ask.
namespace tagpicker {

// A row of the palette's swatches, each a pick of its colour.
QWidget* swatchRow(QWidget* parent, const std::function<void(const QString&)>& onPick,
                   QList<TagColorSwatch*>* swatches);
// Whether the keyboard focus is on `part` or inside it.
bool keysWithin(const QWidget* part);
// A text field drawn flat, on what lies under it.
void plainLineEdit(QLineEdit* field);

} // namespace tagpicker

} // namespace vantle
