#pragma once

#include "OutlineRowActions.h"

class QListView;
class QMenu;
class QPoint;

namespace vantle {

class FilesScreenState;
class SearchResultsModel;

// The context menu of one search result: the file's own menu of the
// sidebar, with a rename that leaves the search for the file's row.
QMenu* buildSearchResultMenu(const FileEntry& entry, FilesScreenState& state, const OutlineRowActions& actions,
                             QWidget* parent);

// Opens that menu for the result under `position` of the list, if any.
void showSearchResultMenu(QListView* list, const SearchResultsModel& model, FilesScreenState& state,
                          const OutlineRowActions& actions, const QPoint& position);

} // namespace vantle
