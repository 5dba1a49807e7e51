/*
 * Gives a search result the sidebar's file menu by wrapping its entry in an outline item made for
 * the purpose. Two actions are replaced on copies of the caller's set: rename goes through the
 * screen state, and share opens a popover beside the result.
 */
#include "SearchResultMenu.h"

#include "FilesScreenState.h"
#include "OutlineMenuBuilder.h"
#include "SearchResultsModel.h"

#include "ui/components/Popover.h"

#include <QListView>
#include <QMenu>
#include <QPointer>

namespace vantle {

QMenu* buildSearchResultMenu(const FileEntry& entry, FilesScreenState& state, const OutlineRowActions& actions,
                             QWidget* parent) {
    OutlineRowActions own = actions;
    // The entry is captured by value because the results may change while the menu is open; the
    // state is held by reference and must outlive the menu.
    own.beginRename = [&state, entry](const FileOutlineItem&) { state.renameFromSearchResult(entry); };
    const auto item =
        std::make_shared<FileOutlineItem>(QStringLiteral("file:") + entry.id, FileOutlineItem::File{entry});
    // A result acts on its own file, never on the outline's selection.
    QMenu* menu = buildOutlineMenu(item, own, {entry.id}, parent);
    // Finds the action by its label, so this has to follow any change to the builder's wording.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Rename"))
            action->setText(QStringLiteral("Rename\u2026"));
    }
    return menu;
}

void showSearchResultMenu(QListView* list, const SearchResultsModel& model, FilesScreenState& state,
                          const OutlineRowActions& actions, const QPoint& position,
                          const ShareContentFactory& shareContent) {
    const QModelIndex index = list->indexAt(position);
    const FileEntry* entry = model.entryAt(index.row());
    if (!index.isValid() || !entry)
        return;
    OutlineRowActions own = actions;
    const QRect row = list->visualRect(index);
    // popup() returns at once, so sharing runs after this function has ended; the guarded pointer
    // turns null if the list goes away first.
    QPointer<QWidget> viewport(list->viewport());
    own.shareFile = [viewport, row, shareContent](const FileEntry& file) {
        QWidget* content = shareContent && viewport ? shareContent(file) : nullptr;
        if (!content)
            return;
        auto* popover = new Popover(viewport, content);
        popover->setObjectName(QStringLiteral("searchResultShare"));
        QObject::connect(popover, &Popover::closed, popover, &QObject::deleteLater);
        popover->showBeside(row);
    };
    QMenu* menu = buildSearchResultMenu(*entry, state, own, list);
    menu->popup(list->viewport()->mapToGlobal(position));
}

} // namespace vantle
