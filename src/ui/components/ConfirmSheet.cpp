/*
 * Builds a ConfirmContent for a request, sizes it and hands it to a Sheet. Cancel goes to the
 * sheet's finish(), while the confirm button and both Return keys share one lambda that accepts
 * the sheet and then queues the action. The sheet's own result serves as the mark that the request
 * has been answered.
 */
#include "ConfirmSheet.h"

#include "ConfirmContent.h"
#include "Sheet.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QShortcut>

#include <algorithm>

namespace vantle {

namespace {
constexpr int kMinimumWidth = 260;
constexpr int kMaximumWidth = 340;
} // namespace

Sheet* ConfirmSheet::present(ConfirmRequest request, QWidget* owner) {
    auto* content = new ConfirmContent(request);
    content->setAutoFillBackground(true);
    // The width is clamped first because the height depends on it: a hint of 500 becomes 340, and
    // heightForWidth(340) leaves room for text that now wraps.
    const int width = std::clamp(content->sizeHint().width(), kMinimumWidth, kMaximumWidth);
    content->setFixedSize(width, content->heightForWidth(width));
    Sheet* sheet = Sheet::present(content, owner, request.title);
    QPointer<Sheet> guard(sheet);
    const auto confirm = [guard, action = std::move(request.action)] {
        // Each connection holds its own copy of the lambda and action, so only the shared sheet's
        // result stops a second trigger from running the action again.
        if (!guard || guard->result() == QDialog::Accepted)
            return;
        guard->accept();
        // After the question has gone, as a step of its own.
        if (action)
            QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    };
    QObject::connect(content->cancelButton(), &QAbstractButton::clicked, sheet, &Sheet::finish);
    QObject::connect(content->confirmButton(), &QAbstractButton::clicked, sheet, confirm);
    // Key_Enter is the numeric keypad's key and needs a shortcut of its own.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, sheet);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, sheet, confirm);
    }
    content->setFocus(Qt::OtherFocusReason);
    return sheet;
}

ConfirmContent* ConfirmSheet::contentOf(Sheet* sheet) {
    return sheet ? dynamic_cast<ConfirmContent*>(sheet->content()) : nullptr;
}

} // namespace vantle
