#include "ShortcutRecorderField.h"

#include "capture/ShortcutSettings.h"
#include "ui/components/Fonts.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace vantle {

ShortcutRecorderField::ShortcutRecorderField(ShortcutSettings& settings, ShortcutName name, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_name(std::move(name)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointerOnHover::apply(this);
    connect(&m_settings, &ShortcutSettings::changed, this, [this](const QString& changed) {
        if (changed == m_name.name) {
            refreshAccessibleText();
            updateGeometry();
            update();
        }
    });
    refreshAccessibleText();
}

bool ShortcutRecorderField::hasShortcut() const { return m_settings.keys(m_name).has_value(); }

QString ShortcutRecorderField::displayText() const {
    if (m_recording)
        return QStringLiteral("Press shortcut\u2026");
    const std::optional<QKeyCombination> keys = m_settings.keys(m_name);
    return keys ? ShortcutName::displayText(*keys) : QStringLiteral("Record Shortcut");
}

void ShortcutRecorderField::refreshAccessibleText() {
    setAccessibleName(QStringLiteral("Snippet shortcut"));
    setAccessibleDescription(displayText());
}

void ShortcutRecorderField::startRecording() {
    m_recording = true;
    setFocus(Qt::OtherFocusReason);
    refreshAccessibleText();
    update();
}

void ShortcutRecorderField::stopRecording() {
    if (!m_recording)
        return;
    m_recording = false;
    refreshAccessibleText();
    update();
}

QSize ShortcutRecorderField::sizeHint() const {
    const QFontMetrics metrics(Fonts::system(13, QFont::Medium));
    const int text = std::max(metrics.horizontalAdvance(QStringLiteral("Press shortcut\u2026")),
                              metrics.horizontalAdvance(displayText()));
    return {std::max(kMinimumWidth, text + 24 + 22), kHeight};
}

QRectF ShortcutRecorderField::clearMarkRect() const {
    return QRectF(width() - 24, (height() - 16) / 2.0, 16, 16);
}

void ShortcutRecorderField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, Theme::subtleSurface().resolved());
    painter.setPen(QPen((m_recording || hasFocus() ? Theme::accentLimeDeep() : Theme::washStrong()).resolved(), 1));
    painter.drawPath(shape);
    painter.setFont(Fonts::system(13, QFont::Medium));
    painter.setPen((hasShortcut() || m_recording ? Theme::textPrimary() : Theme::textSecondary()).resolved());
    painter.drawText(QRectF(rect()).adjusted(10, 0, -26, 0), Qt::AlignVCenter | Qt::AlignLeft, displayText());
    if (hasShortcut() && !m_recording)
        Symbols::paint(painter, clearMarkRect(), QStringLiteral("xmark.circle.fill"), 12, QFont::Normal,
                       Theme::textTertiary().resolved());
}

void ShortcutRecorderField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (!m_recording && hasShortcut() && clearMarkRect().adjusted(-4, -4, 4, 4).contains(event->position())) {
        m_settings.setKeys(m_name, std::nullopt);
        return;
    }
    if (m_recording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorderField::keyPressEvent(QKeyEvent* event) {
    if (!m_recording) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            startRecording();
            return;
        }
        if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && hasShortcut()) {
            m_settings.setKeys(m_name, std::nullopt);
            return;
        }
        return QWidget::keyPressEvent(event);
    }
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && !modifiers) {
        stopRecording();
        return;
    }
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && !modifiers) {
        stopRecording();
        m_settings.setKeys(m_name, std::nullopt);
        return;
    }
    const QKeyCombination keys(modifiers, Qt::Key(event->key()));
    // Modifiers alone, or keys no desktop grab can hold, keep recording.
    if (!ShortcutSettings::isAcceptable(keys))
        return;
    stopRecording();
    m_settings.setKeys(m_name, keys);
}

void ShortcutRecorderField::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QWidget::focusOutEvent(event);
}

} // namespace vantle
