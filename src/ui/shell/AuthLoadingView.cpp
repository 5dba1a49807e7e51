#include "AuthLoadingView.h"

#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleSpinner.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vantle {

AuthLoadingView::AuthLoadingView(QWidget* parent) : QWidget(parent) {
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
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addLayout(texts);
    layout->addStretch();
}

void AuthLoadingView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
