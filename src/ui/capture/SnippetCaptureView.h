#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vantle {

class BoardStore;
class SnippetCaptureCoordinator;
class SnippetCaptureSheetModel;
class StyledButton;
class InteractiveButton;

// The capture sheet: a title field, the editor pre-filled with the captured
// selection, the capture's hints, Cancel and Save. 520 points wide. It stays
// in its window between captures; a new capture resets it.
class SnippetCaptureView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kMargin = 24;
    static constexpr int kSpacing = 12;

    SnippetCaptureView(BoardStore* store, SnippetCaptureCoordinator* coordinator, QWidget* parent = nullptr);

    SnippetCaptureSheetModel& model() const { return *m_model; }

    QLineEdit* titleField() const { return m_titleField; }
    QPlainTextEdit* editor() const { return m_editor; }
    QWidget* placeholder() const;
    QWidget* limitedCaptureRow() const { return m_limitedRow; }
    InteractiveButton* enableAccessibilityButton() const { return m_enableButton; }
    QWidget* prefilledRow() const { return m_prefilledRow; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* errorLabel() const { return m_errorLabel; }
    // The row of the footnote, Cancel and Save.
    QWidget* footer() const { return m_footer; }
    // Takes the footer out of the view, for a window that keeps it below
    // the part that scrolls.
    QWidget* takeFooter();
    StyledButton* cancelButton() const { return m_cancelButton; }
    StyledButton* saveButton() const { return m_saveButton; }
    // The question before a new capture replaces typed text.
    QWidget* replaceRow() const { return m_replaceRow; }
    StyledButton* keepMineButton() const { return m_keepMineButton; }
    StyledButton* replaceButton() const { return m_replaceButton; }

    // Once a field of the sheet has the keyboard, it takes the keys typed
    // since the shortcut was pressed (the presenter asks after showing the
    // window; a field asks when the focus reaches it).
    void takeHeldKeysWhenFocused();
    // The window did not get the keyboard (the window manager refused it):
    // the keys typed since the shortcut go into the field that would have
    // had it, and the desktop has its keyboard back.
    void takeHeldKeysUnfocused();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void replayHeldKeys(QWidget* target);
    void refresh();
    void applyColors();
    void growWindowToFit();

    SnippetCaptureSheetModel* m_model;
    QLabel* m_heading = nullptr;
    QLineEdit* m_titleField = nullptr;
    QWidget* m_editorFrame = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_placeholder = nullptr;
    QWidget* m_limitedRow = nullptr;
    QLabel* m_limitedIcon = nullptr;
    QLabel* m_limitedText = nullptr;
    InteractiveButton* m_enableButton = nullptr;
    QWidget* m_prefilledRow = nullptr;
    QLabel* m_prefilledIcon = nullptr;
    QLabel* m_prefilledText = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_footnote = nullptr;
    StyledButton* m_cancelButton = nullptr;
    StyledButton* m_saveButton = nullptr;
    QWidget* m_replaceRow = nullptr;
    QLabel* m_replaceText = nullptr;
    StyledButton* m_keepMineButton = nullptr;
    StyledButton* m_replaceButton = nullptr;
};

} // namespace vantle
