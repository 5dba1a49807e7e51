#pragma once

#include "store/ConfirmRequest.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace vantle {

class ConfirmButton;
class StyledButton;

// What a confirmation shows: its title, its message when it has one, and
// Cancel beside the confirm button, centred. Whoever shows it connects the
// buttons and draws what is behind.
class ConfirmContent : public QWidget {
public:
    static constexpr int kPadding = 24;
    static constexpr int kSpacing = 12;

    explicit ConfirmContent(const ConfirmRequest& request, QWidget* parent = nullptr);

    const QUuid& id() const { return m_id; }
    QLabel* title() const { return m_title; }
    QLabel* message() const { return m_message; }
    QAbstractButton* cancelButton() const;
    QAbstractButton* confirmButton() const;

    // The width the texts want on one line; the presenter bounds it and the
    // rest wraps.
    QSize sizeHint() const override;

private:
    QUuid m_id;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    StyledButton* m_cancel = nullptr;
    ConfirmButton* m_confirm = nullptr;
};

} // namespace vantle
