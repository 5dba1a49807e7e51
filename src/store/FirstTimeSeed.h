#pragma once

#include <QString>

namespace vantle {

// One getting-started card with its tag and its markdown file.
struct FirstTimeSeed {
    enum class ColumnPicker { todo, inProgress, review };
    QString slug;
    QString title;
    QString description;
    ColumnPicker columnPicker = ColumnPicker::todo;
    QString tagName;
    QString tagColor;
    QString filename;
    QString fileTitle;
    QString fileBody;
};

} // namespace vantle
