#pragma once

#include "CardInspectorModel.h"

#include "ui/components/BoolBinding.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace vantle {

class ACPSessionController;
class BoardIconButton;
class BoardStore;
class CloseButton;
class DueDateButton;
class PropertyButton;
class TagChip;
class TagPickerPopover;

// The inspector's top: the meeting line, then the due date, the tags, the
// run button, the more menu and the close button in one row.
class CardInspectorHeader : public QWidget {
    Q_OBJECT
public:
    // Makes the Claude Code set-up sheet; `onClose` closes it.
    using HarnessSetupFactory = std::function<QWidget*(std::function<void()> onClose)>;

    CardInspectorHeader(BoardStore& store, CardInspectorModel& model, QWidget* parent);
    ~CardInspectorHeader() override;

    void setHarnessSetupFactory(HarnessSetupFactory factory) { m_harnessSetupFactory = std::move(factory); }
    void setCommandFinder(std::function<std::optional<QString>(const QString&)> find);

    // The meeting line and the run button, from the card as it is now.
    void refresh();
    void refreshTagRow();
    // The card's tags as stored, for the chips and the open picker.
    void refreshTagsFromDatabase();

    QLabel* sourceLine() const { return m_sourceLine; }
    // The meeting line's symbol.
    QLabel* sourceSymbol() const { return m_sourceSymbol; }
    DueDateButton* dueDateButton() const { return m_dueDate; }
    // The chips shown (the first tags, as many as their line has room for).
    QList<TagChip*> tagChips() const { return m_chips.mid(0, m_shownChips); }
    PropertyButton* tagButton() const { return m_tagButton; }
    // "Add tag" or "+N".
    QString tagButtonText() const;
    QLabel* tagButtonLabel() const { return m_tagButtonText; }
    TagPickerPopover* tagPicker() const { return m_tagPicker; }
    BoolBinding& tagPickerPresented() { return m_showManage; }
    BoardIconButton* runButton() const { return m_runButton; }
    QWidget* harnessSetup() const { return m_harnessSetup; }
    BoardIconButton* moreButton() const { return m_moreButton; }
    CloseButton* closeButton() const { return m_closeButton; }
    QWidget* runPanelWindow() const { return m_runPanel; }
    // Whether the tags have a line of their own, below the control row,
    // which lacks the room for them.
    bool tagsOnOwnLine() const;

signals:
    void harnessSetupRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildTagRow();
    // The control row's ideal width as it is set now.
    int controlRowWidth() const;
    // The tags' own line's ideal width as it is set now.
    int tagLineWidth() const;
    // The tag row in the control row, or on its own line below it.
    void placeTagRow(bool inControls);
    void fitControlRow();
    // Shows the first `shown` chips and counts the other tags on the button.
    void showChips(int shown);
    void removeTag(const QString& tagId);
    void refreshRunButton();
    // Follows the phase of the card's agent session, once it has one.
    void watchSession();
    void runClicked();
    void openRunPanel();

    BoardStore& m_store;
    CardInspectorModel& m_model;
    HarnessSetupFactory m_harnessSetupFactory;
    std::function<std::optional<QString>(const QString&)> m_find;

    QLabel* m_sourceLine = nullptr;
    QLabel* m_sourceSymbol = nullptr;
    DueDateButton* m_dueDate = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_tagRow = nullptr;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_line = nullptr;
    // One chip for each of the first tags, shown or not.
    QList<TagChip*> m_chips;
    int m_shownChips = 0;
    PropertyButton* m_tagButton = nullptr;
    QLabel* m_tagButtonText = nullptr;
    QLabel* m_tagButtonIcon = nullptr;
    BoolBinding m_showManage;
    QPointer<TagPickerPopover> m_tagPicker;
    BoardIconButton* m_runButton = nullptr;
    BoardIconButton* m_moreButton = nullptr;
    CloseButton* m_closeButton = nullptr;
    QPointer<QWidget> m_runPanel;
    QPointer<ACPSessionController> m_session;
    QPointer<QWidget> m_harnessSetup;
};

} // namespace vantle
