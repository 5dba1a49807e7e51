#pragma once

#include "FilesSceneStorage.h"

#include <QWidget>

#include <memory>

class QSplitter;

namespace vantle {

class BoardStore;
class FileOperations;
class FilesDetailPane;
class FilesScreenState;
class FilesSidebarPane;
struct OutlineRowActions;

// The files section of the main window: the sidebar and the detail column
// side by side, over one FilesScreenState. The shell shows and hides it;
// the store's requests for the screen are followed while it is shown.
class FilesView : public QWidget {
    Q_OBJECT
public:
    // `scene` is the window's storage; without one the view keeps its
    // scene values in memory.
    explicit FilesView(BoardStore& store, FilesSceneStorage* scene = nullptr, QWidget* parent = nullptr);
    // The view keeps `scene` for its lifetime.
    FilesView(BoardStore& store, std::unique_ptr<FilesSceneStorage> scene, QWidget* parent = nullptr);
    ~FilesView() override;

    FilesScreenState& state() const { return *m_state; }
    FileOperations& operations() const { return *m_operations; }
    FilesSidebarPane* sidebar() const { return m_sidebar; }
    FilesDetailPane* detail() const { return m_detail; }
    QSplitter* splitter() const { return m_splitter; }

    // The editor's place in the detail column.
    void setEditorWidget(QWidget* editor);

    // The row actions the view fills from the screen's state and operations.
    OutlineRowActions rowActions();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build(FilesSceneStorage& scene);
    void addFolder();
    void createFile(const QString& directory);

    BoardStore& m_store;
    std::unique_ptr<FilesSceneStorage> m_ownScene;
    std::unique_ptr<FilesScreenState> m_state;
    FileOperations* m_operations = nullptr;
    QSplitter* m_splitter = nullptr;
    FilesSidebarPane* m_sidebar = nullptr;
    FilesDetailPane* m_detail = nullptr;
};

} // namespace vantle
