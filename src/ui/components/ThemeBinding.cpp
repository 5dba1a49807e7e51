/*
 * Applies theme colours to widgets and applies them again whenever the appearance switches. Each
 * public call finds or makes the widget's one Bindings child, which stores the role or the work
 * and applies it at once. On schemeChanged the child rewrites the bound palette roles first, then
 * runs the stored work in key order, so work that reads the palette finds it up to date.
 */
#include "ThemeBinding.h"

#include "Appearance.h"
#include "Symbols.h"

#include <QLabel>
#include <QMap>
#include <QWidget>

namespace vantle {

namespace {

constexpr auto kBindingsName = "vantle-theme-bindings";

// A widget's bindings, a child of it, so that they go with it.
class Bindings : public QObject {
public:
    explicit Bindings(QWidget* widget) : QObject(widget), m_widget(widget) {
        setObjectName(QLatin1String(kBindingsName));
        connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] {
            applyRoles();
            // A copy: work may bind again while it runs.
            const QMap<QString, std::function<void()>> work = m_work;
            for (const auto& apply : work)
                apply();
        });
    }

    // Looked up by object name and cast, as the class has no Q_OBJECT for findChild to tell it by;
    // no other direct child may bear this name.
    static Bindings& of(QWidget* widget) {
        if (auto* found =
                widget->findChild<QObject*>(QLatin1String(kBindingsName), Qt::FindDirectChildrenOnly))
            return *static_cast<Bindings*>(found);
        return *new Bindings(widget);
    }

    void setRole(QPalette::ColorRole role, const ThemeColor& color) {
        m_roles.insert(role, color);
        applyRoles();
    }

    void setWork(const QString& key, std::function<void()> apply) {
        // The map keeps a copy while the local one runs, so work that binds its own key again does
        // not destroy itself midway.
        m_work.insert(key, apply);
        apply();
    }

private:
    void applyRoles() {
        if (m_roles.isEmpty())
            return;
        const ColorScheme scheme = Appearance::shared().scheme();
        // Starts from the widget's present palette, so roles not bound here keep their colours.
        QPalette palette = m_widget->palette();
        for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it) {
            const QColor color = it.value().resolved(scheme);
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                palette.setColor(group, it.key(), color);
        }
        m_widget->setPalette(palette);
    }

    QWidget* m_widget;
    QMap<QPalette::ColorRole, ThemeColor> m_roles;
    QMap<QString, std::function<void()>> m_work;
};

} // namespace

void ThemeBinding::paletteRole(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color) {
    Bindings::of(widget).setRole(role, color);
}

void ThemeBinding::symbol(QLabel* label, const QString& name, qreal pointSize, QFont::Weight weight,
                          const ThemeColor& color) {
    // The colour and the pixel ratio are read at each run, not captured.
    Bindings::of(label).setWork(QStringLiteral("symbol"), [label, name, pointSize, weight, color] {
        label->setPixmap(
            Symbols::pixmap(name, pointSize, weight, color.resolved(), label->devicePixelRatioF()));
    });
}

void ThemeBinding::follow(QWidget* widget, const QString& key, std::function<void()> apply) {
    Bindings::of(widget).setWork(key, std::move(apply));
}

} // namespace vantle
