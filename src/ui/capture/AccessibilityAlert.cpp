#include "AccessibilityAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace vantle {

AccessibilityAlert::~AccessibilityAlert() { delete m_box.data(); }

void AccessibilityAlert::ask(std::function<void(bool openSettings)> answer) {
    if (m_box) {
        // One request at a time: a second one counts as cancelled.
        answer(false);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QString(), QLatin1String(kMessage));
    box->setInformativeText(QLatin1String(kInformative));
    box->setTextFormat(Qt::PlainText);
    QPushButton* open = box->addButton(QLatin1String(kOpenSettings), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(open);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, open, answer = std::move(answer)] {
        answer(box->clickedButton() == open);
    });
    m_box = box;
    box->open();
    box->raise();
    box->activateWindow();
}

} // namespace vantle
