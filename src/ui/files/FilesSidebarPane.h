#pragma once

#include "OutlineRowActions.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;

namespace vantle {

class FileTreeOutlineView;
class FilesScreenState;
class InteractiveButton;
class Popover;
class AnimatedValue;
class RowHoverFade;
class SearchResultsModel;
class TagFilterButton;
class TagPickerPopover;

// The sidebar of the files screen: the "Files" header with its add menu,
// the search capsule with the tag-filter button, the chips of the active
// filter, and below a divider either the outline or, while a query is
// typed, the list of matching files. It keeps no state of its own.
class FilesSidebarPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 220;
    static constexpr int kIdealWidth = 260;
    static constexpr int kMaximumWidth = 360;

    explicit FilesSidebarPane(FilesScreenState& state, QWidget* parent = nullptr);

    FileTreeOutlineView* outline() const { return m_outline; }
    QLineEdit* searchField() const { return m_search; }
    InteractiveButton* clearButton() const { return m_clear; }
    TagFilterButton* tagFilterButton() const { return m_tagButton; }
    QWidget* chipsRow() const { return m_chips; }
    QListView* resultsList() const { return m_results; }
    RowHoverFade* resultsHover() const { return m_resultsHover; }
    QLabel* noMatchesLabel() const { return m_noMatches; }
    InteractiveButton* addButton() const { return m_addButton; }
    QMenu* addMenu() const { return m_addMenu; }
    // Whether the results list shows in place of the outline.
    bool showsResults() const;
    // The open tag picker, if any.
    TagPickerPopover* tagPicker() const;
    // The values the sidebar animation moves: the search row's bottom
    // padding, the clear button's opacity, the outline's opacity as it
    // comes back after a cleared search.
    AnimatedValue& searchRowPadding() const { return *m_padding; }
    AnimatedValue& clearButtonOpacity() const { return *m_clearFade; }
    AnimatedValue& outlineOpacity() const { return *m_outlineFade; }

    std::function<void()> onAddFolder;
    std::function<void(const QString& directory)> onCreateFile;
    // The share popover's content for a search result's own popover.
    std::function<QWidget*(const FileEntry& entry)> shareContent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSearchRow();
    void fillAddMenu();
    void updateSearch();
    void updateFilter();
    void openTagPicker();

    FilesScreenState& m_state;
    FileTreeOutlineView* m_outline = nullptr;
    QLineEdit* m_search = nullptr;
    InteractiveButton* m_clear = nullptr;
    TagFilterButton* m_tagButton = nullptr;
    QWidget* m_searchRow = nullptr;
    QWidget* m_chips = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_results = nullptr;
    SearchResultsModel* m_resultsModel = nullptr;
    RowHoverFade* m_resultsHover = nullptr;
    QLabel* m_noMatches = nullptr;
    InteractiveButton* m_addButton = nullptr;
    QMenu* m_addMenu = nullptr;
    QPointer<Popover> m_popover;
    QPointer<TagPickerPopover> m_picker;
    QWidget* m_clearHolder = nullptr;
    QWidget* m_outlinePage = nullptr;
    AnimatedValue* m_padding = nullptr;
    AnimatedValue* m_clearFade = nullptr;
    AnimatedValue* m_outlineFade = nullptr;
    bool m_resultsFocusByKeys = false;
};

} // namespace vantle
