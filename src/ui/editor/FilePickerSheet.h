#pragma once

#include "ui/editor/FilePickerState.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace vantle {

class BlurredOverlay;
class BoardStore;

namespace file_picker_detail {
class FileListModel;
}

// The sheet in which one card's files are attached and detached: every
// indexed file, narrowed by the search field, linked ones checked; a click,
// or Return on the row chosen with the arrow keys, links or unlinks at once.
// 420 by 420; present() shows it over a window as a sheet.
class FilePickerSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 420;

    FilePickerSheet(BoardStore& store, const QString& cardId, QWidget* parent = nullptr);
    FilePickerSheet(BoardStore& store, const QString& cardId, FilePickerWrites writes, QWidget* parent = nullptr);

    // Shows the sheet for `cardId` as a sheet of `covered`'s window. "Done",
    // Return outside the search field, Escape and the window manager's close
    // close it; the sheet goes with its dialog.
    static FilePickerSheet* present(BoardStore& store, const QString& cardId, QWidget* covered);

    FilePickerState& state() const { return *m_state; }

    QLineEdit* searchField() const;
    QListView* list() const { return m_list; }
    QAbstractButton* doneButton() const { return m_done; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* noMatchesLabel() const { return m_noMatches; }

signals:
    // "Done" was pressed: the presenter closes the sheet.
    void doneClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rowsChanged();
    void loaded();
    void recolor();

    FilePickerState* m_state;
    file_picker_detail::FileListModel* m_model = nullptr;
    QLabel* m_title = nullptr;
    QAbstractButton* m_done = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_browser = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_noMatches = nullptr;
};

} // namespace vantle
