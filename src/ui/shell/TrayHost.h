#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QImage>
#include <QObject>

#include <optional>

namespace vantle {

// The desktop's tray (the X11 system tray protocol): tells when a tray host
// starts after the program, and which glyph colour stands out on its panel.
class TrayHost : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TrayHost(QObject* parent = nullptr);
    ~TrayHost() override;

    // Whether a tray host owns this screen's tray selection now.
    static bool isPresent();
    // The foreground colour the host asks icons to use
    // (_NET_SYSTEM_TRAY_COLORS), when it says.
    static std::optional<QColor> hostForeground();
    // A glyph colour that stands out on `panel` (a picture of the tray
    // where the item sits): light on a dark panel, dark on a light one.
    // Its most common colour is taken for the panel's.
    static QColor glyphColorOn(const QImage& panel);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A tray host announced itself (it started, or restarted).
    void hostArrived();

private:
    uint32_t m_managerAtom = 0;
    uint32_t m_selectionAtom = 0;
};

} // namespace vantle
