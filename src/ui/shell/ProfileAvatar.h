#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace vantle {

// The round badge at the end of the top bar: the user's initial on a lime
// disc when signed in, a person symbol on a faint disc when not, with a ring
// that brightens under the pointer. The profile button around it takes the
// click.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 30;
    static constexpr int kDisc = 28;
    static constexpr int kHoverMs = 150;

    explicit ProfileAvatar(QWidget* parent = nullptr);

    void setSignedIn(bool signedIn, const QString& initial);
    bool isSignedIn() const { return m_signedIn; }
    QString initial() const { return m_initial; }
    bool isHovered() const { return m_hovered; }
    // 0.6 resting, 1.0 hovered (animated between).
    qreal ringOpacity() const { return m_ringOpacity; }
    void setHovered(bool hovered);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_signedIn = false;
    QString m_initial;
    bool m_hovered = false;
    qreal m_ringOpacity = 0.6;
    QVariantAnimation m_ring;
};

} // namespace vantle
