#pragma once

#include "OutlineRowActions.h"

#include <functional>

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

// The share popover's content for a file; none when sharing is not offered.
using ShareContentFactory = std::function<QWidget*(const FileEntry& entry)>;

// Opens that menu for the result under `position` of the list, if any. Its
// "Share md file…" opens the row's own popover beside the row, for that
// file, without opening the file.
void showSearchResultMenu(QListView* list, const SearchResultsModel& model, FilesScreenState& state,
                          const OutlineRowActions& actions, const QPoint& position,
                          const ShareContentFactory& shareContent = {});

} // namespace vantle
