#pragma once

// The profile's page around a set-up screen, and its pictures.
#include "SetupTestSupport.h"
#include "support/TestUtil.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace vantle::test {

// The profile's page around a screen: its background and padding.
class SetupPage : public QWidget {
public:
    explicit SetupPage(QSize size = {640, 760}) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(28, 24, 28, 24);
        resize(size);
    }
    template <typename View>
    View* hold(View* view) {
        layout()->addWidget(view);
        return view;
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::appBackground().resolved()); }
};

inline bool shownInWindow(const QWidget* w) { return w && w->isVisibleTo(w->window()); }

inline void shoot(QWidget* widget, const QString& screen, const QString& state) {
    saveScreenshots(widget, screen, state, [] { spin(80); });
}

} // namespace vantle::test
