#include "AccessibilityAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace vantle {

AccessibilityAlert::~AccessibilityAlert() {
    delete m_box.data();
}

QMessageBox* AccessibilityAlert::makeBox(const QString& informative) {
    auto* box = new QMessageBox(QMessageBox::Information, QString(), QLatin1String(kMessage));
    box->setInformativeText(informative);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

void AccessibilityAlert::show(QMessageBox* box) {
    m_box = box;
    box->open();
    box->raise();
    box->activateWindow();
}

void AccessibilityAlert::ask(std::function<void(bool openSettings)> answer) {
    if (m_box) {
        // One request at a time: a second one counts as cancelled.
        answer(false);
        return;
    }
    QMessageBox* box = makeBox(QLatin1String(kInformative));
    QPushButton* open = box->addButton(QLatin1String(kOpenSettings), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(open);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, open, answer = std::move(answer)] { answer(box->clickedButton() == open); });
    show(box);
}

void AccessibilityAlert::tell(const QString& problem) {
    delete m_box.data();
    QMessageBox* box = makeBox(problem);
    box->setDefaultButton(box->addButton(QMessageBox::Ok));
    show(box);
}

} // namespace vantle
