#include "ToastOverlay.h"

#include "AccessibleRole.h"
#include "ContinuousShape.h"
#include "Fonts.h"
#include "PlainToolTip.h"
#include "Symbols.h"
#include "Theme.h"
#include "store/BoardStore.h"
#include "ui/effects/Animation.h"
#include "ui/effects/Blur.h"
#include "ui/effects/BlurFadeEffect.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace vantle {

namespace {
constexpr qreal kShadowOpacity = 0.2;
constexpr qreal kShadowRadius = 12;
constexpr int kShadowOffsetY = 4;
} // namespace

// ---- ToastView ----

ToastView::ToastView(const ToastMessage& toast, int maximumWidth, QWidget* parent) : QWidget(parent), m_toast(toast) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_message = new QLabel(this);
    // Toasts quote file names, tags and errors from outside: never markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Fonts::system(kFontSize, QFont::DemiBold));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, foregroundColor(toast.type));
    m_message->setPalette(palette);
    // Read as written: the word joiners that keep a path on one line are
    // for the eye only.
    setAccessibleName(toast.message);
    m_message->setAccessibleName(toast.message);
    setAccessibleDescription(toast.paths.join(u'\n'));
    // Read out as it appears, whatever has the focus.
    AccessibleRole::set(this, QAccessible::AlertMessage);
    fitTo(maximumWidth);

    m_effect = new BlurFadeEffect(ToastOverlay::kTransitionBlur, this);
    setGraphicsEffect(m_effect);
}

QString ToastView::shownText(const QString& message, const QFontMetrics& metrics, int width) {
    // A word longer than a line (a path, a link) keeps its start and its
    // end, the middle elided; a path is never broken at its slashes, so it
    // reads whole on a line of its own.
    QStringList words = message.split(u' ');
    for (QString& word : words) {
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
        if (word.contains(u'/')) {
            // After each place a line may break inside it: a word joiner.
            for (const QChar breaker : {QChar(u'/'), QChar(u'-'), QChar(0x2026)})
                word.replace(breaker, QString(breaker) + QChar(0x2060));
        }
    }
    return words.join(u' ');
}

void ToastView::fitTo(int maximumWidth) {
    const int icon = int(Symbols::boxSize(Fonts::kBodySize));
    const int chrome = 2 * kShadowMargin + 2 * kHorizontalPadding + icon + kSpacing;
    const int textRoom = std::max(40, maximumWidth - chrome);
    const QFontMetrics metrics = m_message->fontMetrics();
    const QString shown = shownText(m_toast.message, metrics, textRoom);
    if (m_message->text() != shown)
        m_message->setText(shown);
    const int natural = metrics.horizontalAdvance(shown) + 1;
    const int textWidth = std::min(natural, textRoom);
    const int textHeight = m_message->heightForWidth(textWidth);
    const int contentHeight = std::max(icon, textHeight);
    m_message->setGeometry(kShadowMargin + kHorizontalPadding + icon + kSpacing,
                           kShadowMargin + kVerticalPadding + (contentHeight - textHeight) / 2, textWidth, textHeight);
    resize(chrome + textWidth, 2 * kShadowMargin + 2 * kVerticalPadding + contentHeight);
}

QColor ToastView::fillColor(ToastMessage::ToastType type) {
    switch (type) {
    case ToastMessage::ToastType::success:
        return Theme::accentLime().resolved();
    case ToastMessage::ToastType::error:
        return Theme::dangerFill().resolved();
    case ToastMessage::ToastType::info:
        break;
    }
    return Theme::inverseSurface().resolved();
}

QColor ToastView::foregroundColor(ToastMessage::ToastType type) {
    return type == ToastMessage::ToastType::success ? Theme::onAccent().resolved() : QColor(Qt::white);
}

QString ToastView::symbolName(ToastMessage::ToastType type) {
    switch (type) {
    case ToastMessage::ToastType::success:
        return QStringLiteral("checkmark.circle.fill");
    case ToastMessage::ToastType::error:
        return QStringLiteral("exclamationmark.circle.fill");
    case ToastMessage::ToastType::info:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

QRect ToastView::capsuleRect() const { return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin); }

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(capsuleRect());
    const QPainterPath shape = ContinuousShape::capsule(capsule);
    if (m_shadow.size() != size()) {
        QImage shadow(size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        QPainter shadowPainter(&shadow);
        shadowPainter.setRenderHint(QPainter::Antialiasing);
        shadowPainter.fillPath(shape.translated(0, kShadowOffsetY), QColor::fromRgbF(0, 0, 0, float(kShadowOpacity)));
        shadowPainter.end();
        m_shadow = Blur::gaussian(shadow, kShadowRadius);
    }
    painter.drawImage(0, 0, m_shadow);
    painter.fillPath(shape, fillColor(m_toast.type));
    const qreal icon = Symbols::boxSize(Fonts::kBodySize);
    Symbols::paint(painter, QRectF(capsule.left() + kHorizontalPadding, capsule.center().y() - icon / 2, icon, icon),
                   symbolName(m_toast.type), Fonts::kBodySize, QFont::Normal, foregroundColor(m_toast.type));
}

// ---- ToastOverlay ----

ToastOverlay::ToastOverlay(QWidget* covered, BoardStore& store) : QWidget(covered), m_covered(covered), m_store(store) {
    // Only draws: every click goes to the content beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(covered->rect());
    covered->installEventFilter(this);
    connect(&store, &BoardStore::toastChanged, this, &ToastOverlay::toastChanged);
    show();
    raise();
    toastChanged();
}

ToastOverlay::~ToastOverlay() {
    // A toast held under the pointer is not held by a window that is gone.
    if (m_hovered)
        m_store.toasts().setHeld(false);
}

QList<ToastView*> ToastOverlay::views() const { return findChildren<ToastView*>(Qt::FindDirectChildrenOnly); }

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The window's own pointer events: the content under the toast still
    // takes its clicks.
    if (watched == m_watched) {
        if (event->type() == QEvent::MouseMove)
            m_pointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        else if (event->type() == QEvent::Leave)
            m_pointer.reset();
        else
            return false;
        followPointer(m_pointer);
        return false;
    }
    if (watched == m_covered && event->type() == QEvent::Resize) {
        setGeometry(m_covered->rect());
        for (ToastView* view : views())
            place(view);
    }
    if (watched == m_covered && event->type() == QEvent::ChildAdded)
        raise();
    if (watched == m_covered && event->type() == QEvent::Show)
        watchPointer();
    return false;
}

void ToastOverlay::place(ToastView* view) {
    // The width the covered content has now: a toast raised while the
    // window was still being made is laid out again once it has its size.
    view->fitTo(width());
    const QRect capsule = view->capsuleRect();
    const int x = (width() - view->width()) / 2;
    const int y = height() - kBottomPadding - capsule.bottom() - 1;
    view->move(x, y);
}

void ToastOverlay::watchPointer() {
    QWindow* handle = window()->windowHandle();
    if (!handle || handle == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = handle;
    handle->installEventFilter(this);
}

void ToastOverlay::followPointer(std::optional<QPoint> global) {
    const bool on = m_current && global && m_current->isVisible() &&
                    m_current->capsuleRect().contains(m_current->mapFromGlobal(*global));
    if (on == m_hovered)
        return;
    m_hovered = on;
    m_store.toasts().setHeld(on);
    const QStringList paths = on ? m_current->toast().paths : QStringList();
    if (paths.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(*global, plainToolTip(paths.join(u'\n')), this);
}

void ToastOverlay::toastChanged() {
    const std::optional<ToastMessage>& toast = m_store.toast();
    if (m_current && toast && m_current->toast().id == toast->id)
        return;
    if (m_current) {
        animate(m_current, 0.0);
        m_current = nullptr;
    }
    watchPointer();
    if (!toast) {
        followPointer(std::nullopt);
        return;
    }
    auto* view = new ToastView(*toast, width(), this);
    view->transition()->setProgress(0);
    place(view);
    view->show();
    QAccessibleEvent announce(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
    raise();
    m_current = view;
    animate(view, 1.0);
    // A toast that comes under a resting pointer is held at once; one that
    // replaces a held toast elsewhere lets it go.
    const bool was = std::exchange(m_hovered, false);
    followPointer(m_pointer);
    if (was && !m_hovered)
        m_store.toasts().setHeld(false);
}

void ToastOverlay::animate(ToastView* view, qreal to) {
    // A toast leaving while it still comes in turns around from where it is.
    for (QVariantAnimation* running : view->findChildren<QVariantAnimation*>())
        running->stop();
    auto* animation = new QVariantAnimation(view);
    const Animation curve = Animation::spring(0.35, 0.78).motionAdapted();
    curve.applyTo(*animation);
    m_transitionMs = curve.durationMs();
    animation->setStartValue(view->transition()->progress());
    animation->setEndValue(to);
    BlurFadeEffect* effect = view->transition();
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setProgress(value.toReal()); });
    if (to <= 0)
        connect(animation, &QVariantAnimation::finished, view, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace vantle
