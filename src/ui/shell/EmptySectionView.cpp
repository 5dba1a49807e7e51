/*
 * Centres a title and a wrapped message between two stretches, over a background painted in the
 * theme's colour. The labels are the only place the texts are kept, so title() and message() read
 * them back from there.
 */
#include "EmptySectionView.h"

#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vantle {

EmptySectionView::EmptySectionView(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_message(new QLabel(message, this)) {
    // Plain text keeps Qt from guessing at markup, so a "<" in the text shows as typed.
    m_title->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(20, QFont::DemiBold));
    m_message->setFont(Fonts::system(13));
    m_message->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_message);
    layout->addStretch();
    // Changes only WindowText in a copy of each label's palette. The colours are stored resolved,
    // so this has to run on every scheme change; update() then repaints the background to match.
    auto recolor = [this] {
        QPalette titlePalette = m_title->palette();
        titlePalette.setColor(QPalette::WindowText, Theme::textPrimary().resolved());
        m_title->setPalette(titlePalette);
        QPalette messagePalette = m_message->palette();
        messagePalette.setColor(QPalette::WindowText, Theme::textSecondary().resolved());
        m_message->setPalette(messagePalette);
        update();
    };
    recolor();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, recolor);
}

QString EmptySectionView::title() const { return m_title->text(); }
QString EmptySectionView::message() const { return m_message->text(); }

void EmptySectionView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
