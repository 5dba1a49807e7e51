#include "AccessibilityAlert.h"

#include <QAbstractButton>
#include <QLabel>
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
    // Words typed after the shortcut may still be coming when the alert
    // shows: no key of theirs may turn the desktop's accessibility on. No
    // button is the default (an accepting one would be made so), and the
    // keys start on the message, so only a click, or a key on a button the
    // person moved to, answers.
    QPushButton* open = box->addButton(QLatin1String(kOpenSettings), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    for (QPushButton* button : {open, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        message->setFocusPolicy(Qt::StrongFocus);
        message->setFocus();
    }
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
