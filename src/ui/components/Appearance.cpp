#include "Appearance.h"

#include "Theme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace vantle {

namespace {
QPalette paletteFor(ColorScheme scheme) {
    auto c = [scheme](const ThemeColor& color) { return color.resolved(scheme); };
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, c(Theme::appBackground()));
        palette.setColor(group, QPalette::WindowText, c(Theme::textPrimary()));
        palette.setColor(group, QPalette::Base, c(Theme::surface()));
        palette.setColor(group, QPalette::AlternateBase, c(Theme::subtleSurface()));
        palette.setColor(group, QPalette::Text, c(Theme::textPrimary()));
        palette.setColor(group, QPalette::Button, c(Theme::surface()));
        palette.setColor(group, QPalette::ButtonText, c(Theme::textPrimary()));
        palette.setColor(group, QPalette::BrightText, c(Theme::ink()));
        palette.setColor(group, QPalette::PlaceholderText, c(Theme::textTertiary()));
        palette.setColor(group, QPalette::Highlight, c(Theme::accentLime()));
        palette.setColor(group, QPalette::HighlightedText, c(Theme::onAccent()));
        palette.setColor(group, QPalette::ToolTipBase, c(Theme::inverseSurface()));
        palette.setColor(group, QPalette::ToolTipText, QColor(Qt::white));
        palette.setColor(group, QPalette::Link, c(Theme::accentText()));
        palette.setColor(group, QPalette::Mid, c(Theme::washStrong()));
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c(Theme::textDisabled()));
    // A style that etches disabled text draws a copy in this colour under
    // it, offset by a pixel: white by default, brighter than enabled text
    // on a dark menu. Disabled text is the disabled colour alone.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return palette;
}
} // namespace

Appearance& Appearance::shared() {
    static Appearance* instance = new Appearance();
    return *instance;
}

void Appearance::setScheme(ColorScheme scheme) {
    const bool changed = scheme != m_scheme;
    m_scheme = scheme;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setPalette(paletteFor(scheme));
        // A widget under a style sheet keeps the palette it had when the
        // sheet was applied, whole, until the sheet is applied again.
        if (changed) {
            for (QWidget* widget : QApplication::allWidgets()) {
                if (!widget->styleSheet().isEmpty())
                    widget->setStyleSheet(widget->styleSheet());
            }
        }
    }
    // What was given theme colours once (ThemeBinding) takes them again.
    if (changed)
        emit schemeChanged(scheme);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Custom-painted widgets resolve their colours while painting.
        for (QWidget* widget : QApplication::allWidgets())
            widget->update();
    }
}

} // namespace vantle
