#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <memory>

namespace vantle {

// The illustration of the capture shortcut: three key caps, "Ctrl", "Alt" and
// "S", that drop into place one after another the first time they are shown.
// They always show the default keys, whatever the user recorded. Keeps a
// width-to-height ratio of 1.6.
class ShortcutsFeatureView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCapCount = 3;
    static constexpr qreal kAspectRatio = 1.6;

    explicit ShortcutsFeatureView(QWidget* parent = nullptr);
    ~ShortcutsFeatureView() override;

    // The texts on the caps.
    static const std::array<QString, kCapCount>& glyphs();
    static const std::array<qreal, kCapCount>& tilts();

    // Whether cap i has been told to land, and how far it has come (0 up
    // and hidden, 1 in place; a spring may pass 1 on the way).
    bool landed(int i) const { return m_landed[i]; }
    qreal progress(int i) const { return m_progress[i]; }
    bool didLand() const { return m_didLand; }
    // The rectangle of cap i in place, before tilt, offset and scale.
    QRectF capRect(int i) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void land(int i);

    std::array<bool, kCapCount> m_landed{};
    std::array<qreal, kCapCount> m_progress{};
    bool m_didLand = false;
    std::array<std::unique_ptr<QVariantAnimation>, kCapCount> m_animations;
};

} // namespace vantle
