/*
 * Stacks a spinner, two lines of text and a button in a centred column, and sends both ways of
 * giving up, the button and Escape, through the button's clicked signal to the callback given at
 * construction. The view doesn't hide or delete itself: what follows a cancel is up to that
 * callback. Label colours are set once at the start and again on each scheme change, while the
 * background is resolved at every paint.
 */
#include "AuthLoadingView.h"

#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleSpinner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vantle {

AuthLoadingView::AuthLoadingView(std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), m_onCancel(std::move(onCancel)) {
    // In the title's colour: plain black would vanish on the dark page.
    auto* spinner = new VantleSpinner(56, Theme::textPrimary(), this);
    auto* title = new QLabel(QString::fromUtf8(kTitle), this);
    auto* message = new QLabel(QString::fromUtf8(kMessage), this);
    title->setObjectName(QStringLiteral("authLoadingTitle"));
    message->setObjectName(QStringLiteral("authLoadingMessage"));
    title->setFont(Fonts::system(24, QFont::DemiBold));
    message->setFont(Fonts::system(14));
    for (QLabel* label : {title, message}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    // Captures the label pointers by value, because the lambda outlives the constructor inside the
    // connection below. The palettes hold resolved colours, so they don't follow a scheme change
    // unless this runs again.
    auto recolor = [title, message] {
        QPalette p = title->palette();
        p.setColor(QPalette::WindowText, Theme::textPrimary().resolved());
        title->setPalette(p);
        p.setColor(QPalette::WindowText, Theme::textSecondary().resolved());
        message->setPalette(p);
    };
    recolor();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this, recolor] {
        recolor();
        update();
    });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(title);
    texts->addWidget(message);
    // Ends the attempt: the browser's answer, if it comes, is dropped.
    m_cancel = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QStringLiteral("Cancel"), this);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        // The callback defaults to an empty function, and calling an empty std::function throws.
        if (m_onCancel)
            m_onCancel();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addLayout(texts);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void AuthLoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen under it has gone: the keys go to its one control.
    m_cancel->setFocus(Qt::OtherFocusReason);
}

void AuthLoadingView::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape counts; with Shift held, for example, the key goes on to QWidget. Using
    // click() keeps one cancel path for mouse and keyboard.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthLoadingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
