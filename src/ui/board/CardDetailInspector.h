#pragma once

#include "CardInspectorModel.h"
#include "TagPickerPopover.h"

#include "ui/components/BoolBinding.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;

namespace vantle {

class BoardIconButton;
class BoardStore;
class CloseButton;
class DueDateButton;
class LinkedFileRow;
class PropertyButton;
class StyledButton;
class TagChip;
class TagPickerPopover;
class TimerScheduler;

// The panel beside the board that shows and edits the selected card: the
// header (meeting line, due date, tags, run button, more menu, close), the
// title, linked files, description, context and activity. 440 wide; the
// shell makes one per selected card.
class CardDetailInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    // Makes the Claude Code set-up sheet; `onClose` closes it.
    using HarnessSetupFactory = std::function<QWidget*(std::function<void()> onClose)>;

    CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                        QWidget* parent = nullptr);
    // The same with the clock of the delayed save given (tests).
    CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                        EditorScheduler& scheduler, QWidget* parent = nullptr);
    ~CardDetailInspector() override;

    CardInspectorModel& model() { return *m_model; }

    // What the run button opens while Claude Code is not ready (the agent
    // screens' set-up sheet unless another is given).
    void setHarnessSetupFactory(HarnessSetupFactory factory) { m_harnessSetupFactory = std::move(factory); }
    // How the run button looks a command up (HarnessDetector by default).
    void setCommandFinder(std::function<std::optional<QString>(const QString&)> find);

    // Parts, for tests and screenshots.
    QLabel* sourceLine() const { return m_sourceLine; }
    DueDateButton* dueDateButton() const { return m_dueDate; }
    QList<TagChip*> tagChips() const { return m_chips; }
    PropertyButton* tagButton() const { return m_tagButton; }
    TagPickerPopover* tagPicker() const { return m_tagPicker; }
    BoolBinding& tagPickerPresented() { return m_showManage; }
    BoardIconButton* runButton() const { return m_runButton; }
    QWidget* harnessSetup() const { return m_harnessSetup; }
    BoardIconButton* moreButton() const { return m_moreButton; }
    CloseButton* closeButton() const { return m_closeButton; }
    QTextEdit* titleField() const { return m_title; }
    QTextEdit* descriptionField() const { return m_description; }
    QWidget* contextBlock() const { return m_contextBlock; }
    QLabel* contextText() const { return m_contextText; }
    QWidget* activitySection() const { return m_activity; }
    QList<QLabel*> activitySentences() const;
    QWidget* filesEmptyState() const { return m_filesEmpty; }
    StyledButton* filesEmptyButton() const { return m_filesEmptyButton; }
    QLabel* filesHeading() const { return m_filesHeading; }
    StyledButton* attachButton() const { return m_attach; }
    LinkedFileRow* fileRow(const QString& fileId) const { return m_fileRows.value(fileId); }
    QWidget* runPanelWindow() const { return m_runPanel; }
    // The file picker sheet while it is shown.
    QWidget* filePicker() const { return m_filePicker; }
    QScrollArea* scrollArea() const { return m_scroll; }
    bool textFieldHasFocus() const;

signals:
    void filePickerRequested();
    void harnessSetupRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildTagRow();
    void refreshFromModel();
    void refreshHeader();
    void refreshTagRow();
    int visibleTagCount(const QList<TagChip*>& candidates) const;
    void refreshTagsFromDatabase();
    void removeTag(const QString& tagId);
    void refreshFiles();
    void refreshActivity();
    void refreshRunButton();
    void runClicked();
    void openRunPanel();
    void openFilePicker();
    void fitTextHeights();
    void boardChanged();

    BoardStore& m_store;
    std::unique_ptr<TimerScheduler> m_ownScheduler;
    CardInspectorModel* m_model = nullptr;
    HarnessSetupFactory m_harnessSetupFactory;
    std::function<std::optional<QString>(const QString&)> m_find;

    QLabel* m_sourceLine = nullptr;
    DueDateButton* m_dueDate = nullptr;
    QWidget* m_tagRow = nullptr;
    QList<TagChip*> m_chips;       // shown
    QList<TagChip*> m_hiddenChips; // made, but no room for them
    PropertyButton* m_tagButton = nullptr;
    QLabel* m_tagButtonText = nullptr;
    QLabel* m_tagButtonIcon = nullptr;
    BoolBinding m_showManage;
    QPointer<TagPickerPopover> m_tagPicker;
    BoardIconButton* m_runButton = nullptr;
    BoardIconButton* m_moreButton = nullptr;
    CloseButton* m_closeButton = nullptr;

    QScrollArea* m_scroll = nullptr;
    QTextEdit* m_title = nullptr;
    QTextEdit* m_description = nullptr;
    QWidget* m_filesSection = nullptr;
    QWidget* m_filesEmpty = nullptr;
    StyledButton* m_filesEmptyButton = nullptr;
    QWidget* m_filesHeader = nullptr;
    QLabel* m_filesHeading = nullptr;
    StyledButton* m_attach = nullptr;
    QVBoxLayout* m_filesList = nullptr;
    QHash<QString, LinkedFileRow*> m_fileRows;
    QWidget* m_contextBlock = nullptr;
    QLabel* m_contextText = nullptr;
    QWidget* m_activity = nullptr;
    QVBoxLayout* m_activityList = nullptr;
    QHash<QString, QWidget*> m_activityRows;
    QPointer<QWidget> m_runPanel;
    QPointer<QWidget> m_filePicker;
    QPointer<QWidget> m_harnessSetup;
    bool m_loading = false;
};

} // namespace vantle
