#include "SearchResultMenu.h"

#include "FilesScreenState.h"
#include "OutlineMenuBuilder.h"
#include "SearchResultsModel.h"

#include <QListView>
#include <QMenu>

namespace vantle {

QMenu* buildSearchResultMenu(const FileEntry& entry, FilesScreenState& state, const OutlineRowActions& actions,
                             QWidget* parent) {
    OutlineRowActions own = actions;
    own.beginRename = [&state, entry](const FileOutlineItem&) { state.renameFromSearchResult(entry); };
    const auto item =
        std::make_shared<FileOutlineItem>(QStringLiteral("file:") + entry.id, FileOutlineItem::File{entry});
    // A result acts on its own file, never on the outline's selection.
    QMenu* menu = buildOutlineMenu(item, own, {entry.id}, parent);
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Rename"))
            action->setText(QStringLiteral("Rename\u2026"));
    }
    return menu;
}

void showSearchResultMenu(QListView* list, const SearchResultsModel& model, FilesScreenState& state,
                          const OutlineRowActions& actions, const QPoint& position) {
    const QModelIndex index = list->indexAt(position);
    const FileEntry* entry = model.entryAt(index.row());
    if (!index.isValid() || !entry)
        return;
    QMenu* menu = buildSearchResultMenu(*entry, state, actions, list);
    menu->popup(list->viewport()->mapToGlobal(position));
}

} // namespace vantle
