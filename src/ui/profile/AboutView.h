#pragma once

#include "AboutModel.h"

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;

namespace vantle {

class ParticleSpray;
class SpinEffect;

// The whole content of the about window, 460 by 620: the icon (a click
// spins it, every fifth click also bursts), the name, version and build,
// the tagline, what the program holds, four links, what it is built with
// and a credit line, over a background with two soft glows.
class AboutView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 620;

    struct Link {
        QString label;
        QUrl url;
    };

    // `icon` none: the application's icon; a null pixmap: no icon at all.
    // `openUrl` opens a link (default: the desktop's browser).
    explicit AboutView(std::optional<QPixmap> icon = std::nullopt,
                       std::function<void(const QUrl&)> openUrl = {}, QWidget* parent = nullptr);

    AboutModel& model() const { return *m_model; }
    // The clickable icon; none when the application has no icon.
    QWidget* icon() const { return m_icon; }
    SpinEffect* spin() const { return m_spin; }
    ParticleSpray* spray() const { return m_spray; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<QAbstractButton*> linkButtons() const { return m_links; }
    static QList<Link> links();
    // The icon of the program: the window icon when one is set, else the
    // brand glyph on lime.
    static QPixmap applicationIcon();
    // The two glows' opacities in the current appearance: lime, then peach.
    static std::pair<qreal, qreal> glowOpacities();
    // 460 by 620, or less where the screen has less room: what does not
    // fit scrolls.
    void fitInto(const QSize& room);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AboutModel* m_model;
    std::function<void(const QUrl&)> m_openUrl;
    QScrollArea* m_scroll;
    QWidget* m_icon = nullptr;
    SpinEffect* m_spin = nullptr;
    ParticleSpray* m_spray = nullptr;
    QList<QAbstractButton*> m_links;
};

} // namespace vantle
