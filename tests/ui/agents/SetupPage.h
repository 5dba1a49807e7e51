#pragma once

// The profile's page around a set-up screen, and its pictures.
#include "SetupTestSupport.h"
#include "support/SettledGrab.h"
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

// Pictured once fades and moves have ended (a spinner never does: it is
// pictured as it turns).
inline void shoot(QWidget* widget, const QString& screen, const QString& state) {
    saveScreenshots(widget, screen, state, [widget] {
        spin(80);
        settles([widget] { return widget->grab().toImage(); }, 1500);
    });
}

} // namespace vantle::test
