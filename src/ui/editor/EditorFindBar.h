#pragma once

#include <QWidget>

#include <utility>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vantle {

// The editor's find panel: a field above the text, with the next and the
// previous match. Matches ignore letter case and wrap around the text;
// Return and F3 go to the next one, Shift+Return and Shift+F3 to the
// previous, Escape closes the panel and gives the text back the keyboard.
class EditorFindBar : public QWidget {
    Q_OBJECT
public:
    EditorFindBar(QPlainTextEdit* editor, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* status() const { return m_status; }

    // Shows the panel with the field focused; a selection within one line
    // becomes the text to find.
    void open();
    void close();
    // Selects the next or the previous match; false when there is none.
    bool findNext();
    bool findPrevious();
    // Whether the text's selection is the match the panel selected last (the
    // formatting toolbar stays away from it).
    bool isShowingMatch() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape on one of its buttons closes the bar as in its field.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool find(bool backward);
    // Scrolls the selected match wholly into view.
    void reveal();

    QPlainTextEdit* m_editor;
    QLineEdit* m_field = nullptr;
    QLabel* m_status = nullptr;
    // The match selected last, as start and end; empty when the user has
    // moved the selection since.
    std::pair<int, int> m_match{-1, -1};
};

} // namespace vantle
