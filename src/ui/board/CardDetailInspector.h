#pragma once

#include "ActivityFeedView.h"
#include "CardInspectorHeader.h"
#include "CardInspectorModel.h"
#include "LinkedFilesSection.h"
#include "TagPickerPopover.h"

#include "ui/components/BoolBinding.h"

#include <QHash>
#include <QKeySequence>
#include <QPainterPath>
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
class OutsideChangeNotice;
class PropertyButton;
class ShadowUnderlay;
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

    // The key of the due date's calendar (window-wide while an inspector
    // shows).
    static QKeySequence dueDateKey() { return QKeySequence(Qt::CTRL | Qt::Key_D); }

    // Makes the Claude Code set-up sheet; `onClose` closes it.
    using HarnessSetupFactory = CardInspectorHeader::HarnessSetupFactory;

    CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                        QWidget* parent = nullptr);
    // The same with the clock of the delayed save given (tests).
    CardDetailInspector(BoardStore& store, const Card& card, std::function<void()> onClose,
                        EditorScheduler& scheduler, QWidget* parent = nullptr);
    ~CardDetailInspector() override;

    CardInspectorModel& model() { return *m_model; }

    // What the run button opens while Claude Code is not ready (the agent
    // screens' set-up sheet unless another is given).
    void setHarnessSetupFactory(HarnessSetupFactory factory);
    // How the run button looks a command up (HarnessDetector by default).
    void setCommandFinder(std::function<std::optional<QString>(const QString&)> find);

    // Parts, for tests and screenshots.
    CardInspectorHeader* header() const { return m_header; }
    QLabel* sourceLine() const { return m_header->sourceLine(); }
    DueDateButton* dueDateButton() const { return m_header->dueDateButton(); }
    QList<TagChip*> tagChips() const { return m_header->tagChips(); }
    PropertyButton* tagButton() const { return m_header->tagButton(); }
    TagPickerPopover* tagPicker() const { return m_header->tagPicker(); }
    BoolBinding& tagPickerPresented() { return m_header->tagPickerPresented(); }
    BoardIconButton* runButton() const { return m_header->runButton(); }
    QWidget* harnessSetup() const { return m_header->harnessSetup(); }
    BoardIconButton* moreButton() const { return m_header->moreButton(); }
    CloseButton* closeButton() const { return m_header->closeButton(); }
    QTextEdit* titleField() const { return m_title; }
    QTextEdit* descriptionField() const { return m_description; }
    OutsideChangeNotice* titleNotice() const { return m_titleNotice; }
    OutsideChangeNotice* descriptionNotice() const { return m_descriptionNotice; }
    // Says the card was deleted elsewhere, and where its words are kept.
    QLabel* goneNotice() const { return m_goneNotice; }
    QWidget* contextBlock() const { return m_contextBlock; }
    QLabel* contextText() const { return m_contextText; }
    QWidget* activitySection() const;
    QStringList activitySentences() const;
    QWidget* filesEmptyState() const { return m_files->emptyState(); }
    StyledButton* filesEmptyButton() const { return m_files->emptyButton(); }
    QLabel* filesHeading() const { return m_files->heading(); }
    StyledButton* attachButton() const { return m_files->attachButton(); }
    LinkedFileRow* fileRow(const QString& fileId) const { return m_files->fileRow(fileId); }
    QWidget* runPanelWindow() const { return m_header->runPanelWindow(); }
    // The file picker sheet while it is shown.
    QWidget* filePicker() const { return m_filePicker; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The rule over the title's bottom edge, shown while the title has focus.
    QWidget* titleRule() const { return m_titleRule; }
    ShadowUnderlay* shadow() const { return m_shadow; }
    bool textFieldHasFocus() const;
    // Gives the keys to the inspector's first control, as a key does (its
    // ring shows); false when it has none.
    bool takeKeys();
    // The inspector of `cardId` in `window` takes the keys (Return on its
    // card's tile).
    static bool giveKeysTo(QWidget* window, const QString& cardId);
    // The inspector's outline: its leading corners rounded, the trailing
    // ones square.
    static QPainterPath shape(const QRectF& rect);

signals:
    void filePickerRequested();
    void harnessSetupRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab in screen order: tag chips and file rows come and go.
    bool focusNextPrevChild(bool next) override;

private:
    static constexpr const char* kDescriptionPlaceholder = "Add a description\u2026";
    static bool isDeleteKey(const QKeyEvent* event);
    void build();
    static QVBoxLayout* fieldWithNotice(QTextEdit* field, OutsideChangeNotice* notice);
    // Puts a text from outside into a field; a focused field keeps its
    // caret and its undo history.
    static void replaceText(QTextEdit* field, const QString& text);
    void refreshFromModel();
    void refreshNotices();
    void showTheirs(CardInspectorModel::TextField field);
    void keepMine(CardInspectorModel::TextField field);
    OutsideChangeNotice* noticeOf(CardInspectorModel::TextField field) const;
    void returnFocus(CardInspectorModel::TextField field, bool fromNotice);
    void refreshFiles();
    void refreshActivity();
    void openFilePicker();
    void fitTextHeights();
    void boardChanged();
    // Gives the keyboard to the card's tile on the board in `window` once
    // the events in hand are done; with no card (the column's last was
    // deleted), to the column's own control.
    static void focusTileLater(QWidget* window, const QString& cardId, const QString& columnId);

    BoardStore& m_store;
    std::unique_ptr<TimerScheduler> m_ownScheduler;
    EditorScheduler* m_scheduler = nullptr;
    CardInspectorModel* m_model = nullptr;

    CardInspectorHeader* m_header = nullptr;
    QScrollArea* m_scroll = nullptr;
    QTextEdit* m_title = nullptr;
    QLabel* m_goneNotice = nullptr;
    QTextEdit* m_description = nullptr;
    QWidget* m_titleRule = nullptr;
    ShadowUnderlay* m_shadow = nullptr;
    OutsideChangeNotice* m_titleNotice = nullptr;
    OutsideChangeNotice* m_descriptionNotice = nullptr;
    LinkedFilesSection* m_files = nullptr;
    QWidget* m_contextBlock = nullptr;
    QLabel* m_contextText = nullptr;
    ActivityFeedView* m_activity = nullptr;
    QPointer<QWidget> m_filePicker;
    bool m_loading = false;
};

} // namespace vantle
