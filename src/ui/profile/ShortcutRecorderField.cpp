/*
 * Records one named global shortcut and paints its box, clear mark and problem line. The keys and
 * the problem text live in ShortcutSettings; the widget itself only remembers whether it is
 * recording. Changes are written to the settings, whose signals come back to refresh the
 * accessible text, the size and the picture. While recording the field holds the keyboard grab,
 * and stopRecording() is the one place that gives it back, so an accepted key, a cancel, a loss of
 * focus and hiding all go through it.
 */
#include "ShortcutRecorderField.h"

#include "ShortcutRecorderAccessible.h"

#include "capture/ShortcutSettings.h"
#include "platform/GlobalShortcut.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/PointerOnHover.h"
#include "ui/components/Symbols.h"
#include "ui/components/TakenKeys.h"
#include "ui/components/Theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace vantle {

// The settings are held by reference and read at each paint, so they must outlive the field.
ShortcutRecorderField::ShortcutRecorderField(ShortcutSettings& settings, ShortcutName name, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_name(std::move(name)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointerOnHover::apply(this);
    ShortcutRecorderAccessible::install();
    const auto refresh = [this](const QString& changed) {
        // The signals carry the name they concern, and other names are skipped. Both the keys and
        // the problem change sizeHint(), hence the geometry update besides the repaint.
        if (changed == m_name.name) {
            refreshAccessibleText();
            updateGeometry();
            update();
        }
    };
    connect(&m_settings, &ShortcutSettings::changed, this, refresh);
    connect(&m_settings, &ShortcutSettings::problemChanged, this, refresh);
    refreshAccessibleText();
}

bool ShortcutRecorderField::hasShortcut() const {
    return m_settings.keys(m_name).has_value();
}

QString ShortcutRecorderField::displayText() const {
    if (m_recording)
        return QStringLiteral("Press shortcut\u2026");
    const std::optional<QKeyCombination> keys = m_settings.keys(m_name);
    return keys ? GlobalShortcut::displayText(*keys) : QStringLiteral("Record Shortcut");
}

QString ShortcutRecorderField::problemText() const {
    return m_settings.problem(m_name.name);
}

void ShortcutRecorderField::refreshAccessibleText() {
    setAccessibleName(QStringLiteral("Snippet shortcut"));
    const QString problem = problemText();
    // The text is painted, not held by child labels, so the description repeats it for screen
    // readers, with the problem added after a full stop.
    setAccessibleDescription(problem.isEmpty() ? displayText()
                                               : displayText() + QStringLiteral(". ") + problem);
}

void ShortcutRecorderField::record(std::optional<QKeyCombination> keys) {
    // Refused keys leave the stored ones; the problem line tells why.
    m_settings.setKeys(m_name, keys);
}

void ShortcutRecorderField::startRecording() {
    m_recording = true;
    // A new recording starts without the last one's refusal.
    m_settings.setProblem(m_name.name, {});
    // The focus moves before the grab, so another recorder that loses it ends its own recording
    // first. Holding the focus also lets focusOutEvent() end this one.
    setFocus(Qt::OtherFocusReason);
    // Every key comes here while recording: also those another program
    // holds on the desktop, whose holder would otherwise get them, so that
    // the refusal of such keys can be told.
    grabKeyboard();
    refreshAccessibleText();
    update();
}

void ShortcutRecorderField::stopRecording() {
    // Losing the focus and hiding call this whether or not a recording runs, and then nothing
    // should change.
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    refreshAccessibleText();
    update();
}

int ShortcutRecorderField::boxWidth() const {
    const QFontMetrics metrics(Fonts::system(13, QFont::Medium));
    // The prompt is measured too, so a box showing shorter text already has room for it when
    // recording starts.
    const int text = std::max(metrics.horizontalAdvance(QStringLiteral("Press shortcut\u2026")),
                              metrics.horizontalAdvance(displayText()));
    // A text 120 wide gives 120 + 24 + 22 = 166; one 100 wide would give 146 and is raised to the
    // minimum of 150.
    return std::max(kMinimumWidth, text + 24 + 22);
}

QSize ShortcutRecorderField::sizeHint() const {
    QSize size(boxWidth(), kHeight);
    const QString problem = problemText();
    if (!problem.isEmpty()) {
        const QFontMetrics small(Fonts::system(11));
        size.rwidth() = std::max(size.width(), small.horizontalAdvance(problem) + 2);
        size.rheight() += kProblemGap + small.height();
    }
    return size;
}

QRectF ShortcutRecorderField::boxRect() const {
    // A long problem line widens the widget but not the box, which shrinks only when the widget is
    // narrower than it.
    return QRectF(0, 0, std::min(width(), boxWidth()), kHeight);
}

QRectF ShortcutRecorderField::clearMarkRect() const {
    const QRectF box = boxRect();
    // In a box 150 wide the mark covers x 126 to 142 and y 6 to 22, which leaves 8 at the right.
    return QRectF(box.right() - 24, (kHeight - 16) / 2.0, 16, 16);
}

void ShortcutRecorderField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addPath(ContinuousShape::roundedRect(box, 6));
    painter.fillPath(shape, Theme::subtleSurface().resolved());
    painter.setPen(
        QPen((m_recording || hasFocus() ? Theme::accentLimeDeep() : Theme::washStrong()).resolved(), 1));
    painter.drawPath(shape);
    painter.setFont(Fonts::system(13, QFont::Medium));
    painter.setPen((hasShortcut() || m_recording ? Theme::textPrimary() : Theme::textSecondary()).resolved());
    // The text stops 26 before the right edge, just short of the clear mark, which starts at 24.
    painter.drawText(boxRect().adjusted(10, 0, -26, 0), Qt::AlignVCenter | Qt::AlignLeft, displayText());
    // This must stay the same condition as showsClearMark(), by which the accessible child is
    // offered.
    if (hasShortcut() && !m_recording)
        Symbols::paint(painter, clearMarkRect(), QStringLiteral("xmark.circle.fill"), 12, QFont::Normal,
                       Theme::textTertiary().resolved());
    const QString problem = problemText();
    if (!problem.isEmpty()) {
        painter.setFont(Fonts::system(11));
        painter.setPen(Theme::dangerText().resolved());
        painter.drawText(QRectF(0, kHeight + kProblemGap, width(), height() - kHeight - kProblemGap),
                         Qt::AlignTop | Qt::AlignLeft, problem);
    }
}

void ShortcutRecorderField::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The widget also covers the problem line, and clicks there do not start a recording.
    if (!boxRect().contains(event->position()))
        return QWidget::mousePressEvent(event);
    // The mark lies inside the box, so it is tested before the click can toggle recording. Its
    // target is 4 larger on each side, 24 by 24 for a mark of 16.
    if (!m_recording && hasShortcut() && clearMarkRect().adjusted(-4, -4, 4, 4).contains(event->position())) {
        record(std::nullopt);
        return;
    }
    if (m_recording)
        stopRecording();
    else
        startRecording();
}

void ShortcutRecorderField::keyPressEvent(QKeyEvent* event) {
    if (!m_recording) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            startRecording();
            return;
        }
        if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && hasShortcut()) {
            record(std::nullopt);
            return;
        }
        return QWidget::keyPressEvent(event);
    }
    // Other flags, such as the one for keypad keys, are dropped so that they do not become part of
    // the stored combination.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Only a bare Escape cancels; with a modifier it goes on to the check for acceptable keys.
    if (event->key() == Qt::Key_Escape && !modifiers) {
        stopRecording();
        return;
    }
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && !modifiers) {
        // Recording ends before the keys are cleared, so the refresh that the settings set off no
        // longer finds the prompt as the text.
        stopRecording();
        record(std::nullopt);
        return;
    }
    const QKeyCombination keys(modifiers, Qt::Key(event->key()));
    // Modifiers alone, or keys no desktop grab can hold, keep recording.
    if (!ShortcutSettings::isAcceptable(keys))
        return;
    stopRecording();
    // Keys of the program's own commands, or those every program uses, are
    // refused as keys another program holds are: the keys held stay.
    if (const QString why = TakenKeys::refusal(keys); !why.isEmpty()) {
        // The refused keys never reach setKeys(); only the reason is stored.
        m_settings.setProblem(m_name.name, why);
        return;
    }
    record(keys);
}

bool ShortcutRecorderField::event(QEvent* event) {
    // While recording, a key a command uses (Ctrl+Q, Ctrl+W, Ctrl+1) comes
    // here, to be refused, rather than run.
    if (event->type() == QEvent::ShortcutOverride && m_recording) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent() then judges.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorderField::showEvent(QShowEvent* event) {
    // Keys another program held when they were last asked for may be free
    // now: the line under the field tells how it is at this moment.
    m_settings.retake(m_name);
    QWidget::showEvent(event);
}

void ShortcutRecorderField::hideEvent(QHideEvent* event) {
    // Leaving the screen ends the recording and forgets its refusal.
    stopRecording();
    m_settings.setProblem(m_name.name, {});
    QWidget::hideEvent(event);
}

void ShortcutRecorderField::focusOutEvent(QFocusEvent* event) {
    // Otherwise the keyboard grab would outlast the focus and keep keys from the widget that has
    // it now.
    stopRecording();
    QWidget::focusOutEvent(event);
}

} // namespace vantle
