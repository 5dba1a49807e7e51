#pragma once

#include "ui/editor/ShareFileState.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace vantle {

class BoardStore;
class StyledButton;

namespace share_popover_detail {
class BusyButton;
class LinkField;
class SymbolMark;
} // namespace share_popover_detail

// The content of the share popover of one markdown file: the not-shared
// explanation with "Make public & copy link" (Ctrl+Return), or the shared
// link with "Update with current content" and "Stop sharing", and the last
// failure below either. 340 wide; the presenter puts it in a Popover.
class ShareFilePopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;

    ShareFilePopover(BoardStore& store, const QString& folderPath, const QString& relativePath,
                     QWidget* parent = nullptr);
    // `services` lets the presenter hand in the open editor's text (see
    // ShareFileState::Services::currentText) and tests their fakes.
    ShareFilePopover(BoardStore& store, const QString& folderPath, const QString& relativePath,
                     ShareFileState::Services services, QWidget* parent = nullptr);

    ShareFileState& state() const { return *m_state; }

    // The controls, for tests and the presenter's focus.
    QWidget* notSharedSection() const { return m_notShared; }
    QWidget* sharedSection() const { return m_shared; }
    QLabel* explanationLabel() const { return m_explanation; }
    QAbstractButton* publishButton() const;
    QAbstractButton* linkButton() const;
    QAbstractButton* updateButton() const;
    QAbstractButton* stopButton() const;
    QLabel* lastUpdatedLabel() const { return m_lastUpdated; }
    QLabel* errorLabel() const { return m_error; }
    // The symbol the link field shows: "checkmark" while copied, else
    // "doc.on.doc".
    QString linkSymbol() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Without a confirmation of the caller's, "Stop sharing" asks in a sheet.
    ShareFileState::Services withSheetConfirmation(ShareFileState::Services services);

private:
    void refresh();
    void recolor();

    ShareFileState* m_state;
    share_popover_detail::SymbolMark* m_headerSymbol = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_notShared = nullptr;
    QLabel* m_explanation = nullptr;
    share_popover_detail::BusyButton* m_publish = nullptr;
    QWidget* m_shared = nullptr;
    share_popover_detail::LinkField* m_link = nullptr;
    QLabel* m_lastUpdated = nullptr;
    share_popover_detail::BusyButton* m_update = nullptr;
    StyledButton* m_stop = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace vantle
