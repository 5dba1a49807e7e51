/*
 * Builds the pieces that set-up screens are put together from, mostly layouts of themed labels and
 * panels, with a few widgets that draw themselves and resolve their theme colours on each paint.
 * The part with moving state is copying a command: the caller hands in a BoolBinding, a click on
 * the block's button fills the clipboard and sets that flag, and a timer clears it again. The copy
 * button's look follows the flag's change signal rather than the click, so blocks given the same
 * flag show the same state.
 */
#include "SetupBlocks.h"

#include "RoundedPanel.h"
#include "SymbolView.h"
#include "ThemedLabel.h"

#include "ui/components/AccessibilityHidden.h"
#include "ui/components/BoolBinding.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/PlainToolTip.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleSpinner.h"
#include "ui/effects/Animation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vantle {

namespace {

constexpr int kCopiedMs = 2000;

// The number in a circle of ink.
class NumberBadge : public QWidget {
public:
    NumberBadge(int number, QWidget* parent) : QWidget(parent), m_text(QString::number(number)) {
        setFixedSize(SetupStepRow::kBadgeSide, SetupStepRow::kBadgeSide);
        setFont(Fonts::system(13, QFont::Bold));
        // The number is painted rather than held by a label, so a screen reader learns it only
        // from this name.
        setAccessibleName(m_text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::ink().resolved());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Theme::surfaceRaised().resolved());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

ThemeColor commandInk() { return ThemeColor::fixed(Qt::white).withOpacity(0.7); }

// Checking shares the warning colour, so on the status line only the spinner and the words tell
// the two apart. The switch has no default, which lets a compiler that checks enum switches point
// out a tone added later.
ThemeColor setupToneColor(SetupStatusTone tone) {
    switch (tone) {
    case SetupStatusTone::neutral:
        return Theme::textSecondary();
    case SetupStatusTone::success:
        return Theme::successText();
    case SetupStatusTone::warning:
    case SetupStatusTone::checking:
        break;
    }
    return Theme::warningText();
}

QWidget* setupPrivacyNote(QWidget* parent) {
    auto* note = new RoundedPanel(Theme::surface().withOpacity(0.7), 14, parent);
    note->setObjectName(QStringLiteral("setupPrivacyNote"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("lock.shield"), 13, QFont::Normal, Theme::textSecondary(), note), 0,
                   Qt::AlignVCenter);
    auto* text = new ThemedLabel(QStringLiteral("Credentials are stored locally and used only for the connection you "
                                                "enable here. No data is shared with third parties."),
                                 Fonts::system(13), Theme::textSecondary(), note);
    text->setWordWrap(true);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return note;
}

// The labels belong to `parent` at once, but the returned column belongs to nothing until the
// caller adds it to a layout or sets it on a widget.
QVBoxLayout* setupHeader(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* heading = new ThemedLabel(title, Fonts::system(24, QFont::Bold), Theme::textPrimary(), parent);
    heading->setAccessibleName(title);
    column->addWidget(heading);
    // Tests for null, not for empty: an empty string that is not null still adds a subtitle label.
    if (!subtitle.isNull()) {
        auto* line = new ThemedLabel(subtitle, Fonts::system(14), Theme::textSecondary(), parent);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    return column;
}

RoundedPanel* setupCard(int spacing, QVBoxLayout** content, QWidget* parent) {
    auto* card = new RoundedPanel(Theme::surfaceRaised(), 14, parent);
    card->setBorder(Theme::wash());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(spacing);
    // The column is owned by the card, so the caller may fill it but must not delete it; a caller
    // that passes null can still reach it through the card's layout().
    if (content)
        *content = column;
    return card;
}

SetupStatusHeader::SetupStatusHeader(const QString& title, const QString& status, SetupStatusTone tone,
                                     QWidget* parent)
    : QWidget(parent), m_tone(tone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(new ThemedLabel(title, Fonts::system(14, QFont::DemiBold), Theme::textPrimary(), this));
    m_status = new ThemedLabel(status, Fonts::system(13, QFont::DemiBold), setupToneColor(tone), this);
    column->addWidget(m_status);
    row->addLayout(column);
    row->addStretch(1);
    m_spinner = new VantleSpinner(12, Theme::textSecondary(), this);
    AccessibilityHidden::apply(m_spinner);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // The label already has its text and colour; this call is needed for the spinner, which would
    // otherwise show for every starting tone.
    setStatus(status, tone);
}

void SetupStatusHeader::setStatus(const QString& status, SetupStatusTone tone) {
    m_tone = tone;
    m_status->setFullText(status);
    m_status->setColor(setupToneColor(tone));
    m_spinner->setVisible(tone == SetupStatusTone::checking);
}

SetupLinkButton::SetupLinkButton(const QString& text, const QString& trailingSymbol, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_text(text), m_symbol(trailingSymbol) {
    setFont(Fonts::system(13, QFont::DemiBold));
    setAccessibleName(text);
}

// Must agree with the drawing in paintContent: the text's width, a gap of 4, then the symbol's box
// rounded up to whole pixels, with 2 to spare. A text 80 wide with a box of 16.25 asks for 80 + 17
// + 4 + 2 = 103.
QSize SetupLinkButton::contentSizeHint() const {
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : int(std::ceil(Symbols::boxSize(13))) + 4;
    return {metrics.horizontalAdvance(m_text) + symbol + 2, metrics.height()};
}

void SetupLinkButton::paintContent(QPainter& painter, const QRectF& rect) {
    const QColor color = Theme::linkText().resolved();
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, m_text);
    if (m_symbol.isEmpty())
        return;
    const qreal side = Symbols::boxSize(13);
    // Measured from the end of the text, not from the right edge, so the symbol stays beside the
    // words when the button is wider than its hint.
    const qreal left = rect.left() + QFontMetricsF(font()).horizontalAdvance(m_text) + 4;
    Symbols::paint(painter, QRectF(left, rect.center().y() - side / 2, side, side), m_symbol, 13, QFont::DemiBold,
                   color);
}

SetupStepRow::SetupStepRow(int number, const QString& text, QWidget* accessory, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_badge = new NumberBadge(number, this);
    row->addWidget(m_badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    m_text = new ThemedLabel(text, Fonts::system(14, QFont::Medium), Theme::textPrimary(), this);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    if (accessory) {
        // From here the row owns the accessory and deletes it along with itself.
        accessory->setParent(this);
        column->addWidget(accessory);
    }
    row->addLayout(column, 1);
}

void copyCommand(const QString& text, BoolBinding* copied) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    // Without a flag the text is still copied; only the feedback is left out.
    if (!copied)
        return;
    // The flag is also the timer's context object, so if it is destroyed within the two seconds
    // the reset is dropped instead of reaching a dead object. With copies at 0 s and 1.5 s the
    // resets come at 2 s and 3.5 s, and the flag is already false after the first.
    copied->setValue(true);
    // Not kept and never cancelled: a second copy starts its own reset.
    QTimer::singleShot(kCopiedMs, copied, [copied] { copied->setValue(false); });
}

CopyIconButton::CopyIconButton(BoolBinding* copied, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
    setHitTargetMinimum(kHitTarget);
    setAccessibleName(QStringLiteral("Copy"));
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    // Takes over the flag's present value without an animation, so a button made while the flag is
    // set starts out on the check. With no flag it stays on the copy symbol.
    if (copied) {
        connect(copied, &BoolBinding::valueChanged, this, &CopyIconButton::follow);
        m_copied = copied->value();
        m_progress = m_copied ? 1 : 0;
    }
}

void CopyIconButton::follow(bool copied) {
    m_copied = copied;
    setAccessibleName(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    // Chosen at the moment of the change: reduce motion makes both instant.
    const Animation animation =
        (copied ? Animation::spring(0.22, 0.75) : Animation::easeInOut(0.15)).motionAdapted();
    // start() does nothing on an animation that is already running, so one under way has to be
    // stopped before the new curve and end take effect.
    m_animation.stop();
    animation.applyTo(m_animation);
    // Begins at what is on screen now: a flag cleared when progress has reached 0.4 runs from 0.4
    // down to 0, with no jump to the full check first.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(copied ? 1.0 : 0.0);
    m_animation.start();
    update();
}

// Sized for the check at its full scale, the larger of the two symbols at rest, so the layout does
// not shift when they change places. A symbol box of 14 gives 16.8, rounded up to 17.
QSize CopyIconButton::contentSizeHint() const {
    const int side = int(std::ceil(Symbols::boxSize(11) * kCopiedScale));
    return {side, side};
}

void CopyIconButton::paintContent(QPainter& painter, const QRectF& rect) {
    // The symbols replace each other as the flag's animation runs: the one
    // going shrinks and fades while the one coming grows in.
    const qreal progress = std::clamp<qreal>(m_progress, 0, 1.5);
    // The spring may carry progress past 1. That excess is let through to the check's size only;
    // this second clamp holds the opacities between 0 and 1 and keeps the copy symbol from
    // shrinking below half.
    const qreal shown = std::clamp<qreal>(progress, 0, 1);
    const auto paintSymbol = [&](const QString& symbol, qreal scale, qreal opacity, const QColor& color) {
        if (opacity <= 0)
            return;
        const qreal side = Symbols::boxSize(11) * scale;
        QRectF box(0, 0, side, side);
        box.moveCenter(rect.center());
        painter.save();
        // Multiplied into the painter's present opacity, so a fade already set on the painter
        // still applies; the save and restore keep this symbol's fade from reaching the next one.
        painter.setOpacity(painter.opacity() * opacity);
        Symbols::paint(painter, box, symbol, 11 * scale, QFont::Normal, color);
        painter.restore();
    };
    // The command's own white: the raised surface colour vanishes on the
    // block's near-black fill in the dark appearance.
    paintSymbol(QStringLiteral("doc.on.doc"), 1 - 0.5 * shown, 1 - shown, commandInk().resolved());
    // Grows from half size while its extra scale comes in with progress. At 0.5 it is 0.75 × 1.1 =
    // 0.825 of the copy symbol's normal size at half opacity; at 1 it is 1.2 times that size; an
    // overshoot to 1.1 gives 1.22.
    paintSymbol(QStringLiteral("checkmark"), (0.5 + 0.5 * shown) * (1 + (kCopiedScale - 1) * progress), shown,
                Theme::success().resolved());
}

CopyableCommandBlock::CopyableCommandBlock(const QString& command, BoolBinding* copied, QWidget* parent)
    : QWidget(parent), m_copied(copied) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_label = new ThemedLabel(QString(), Fonts::monospaced(13), commandInk(),
                              this);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As wide as the block leaves it; each line is cut at its end to fit.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_button = new CopyIconButton(copied, this);
    row->addWidget(m_label, 1, Qt::AlignTop);
    row->addWidget(m_button, 0, Qt::AlignTop);
    // Both members are read at the moment of the click, so a command set later is the one copied.
    // m_copied turns null once the flag is destroyed, and copyCommand then copies without touching
    // it.
    connect(m_button, &QAbstractButton::clicked, this, [this] { copyCommand(m_command, m_copied); });
    // Comes last because setCommand writes to the label, which has to exist by then.
    setCommand(command);
}

void CopyableCommandBlock::setCommand(const QString& command) {
    m_command = command;
    // Decides between two layouts by whether there is a line feed, not by how many there are.
    const int lines = command.contains(QLatin1Char('\n')) ? 3 : 1;
    m_label->setMaximumLines(lines);
    // Shell lines read as written: none wraps into the next.
    if (lines > 1)
        m_label->setWordWrap(false);
    m_label->setFullText(command);
    // What the cut hides stays in reach: the tooltip and a screen reader
    // get the whole command.
    m_label->setToolTip(plainToolTip(command));
    m_label->setAccessibleName(command);
    const QFontMetrics metrics(m_label->font());
    // The height follows the line limit rather than the lines present: a two-line command still
    // takes three lines' height, and a longer one is held to the same three.
    m_label->setFixedHeight(metrics.lineSpacing() * lines);
}

// Paints only the dark rounded fill; the label and the button are child widgets and draw
// themselves on top of it.
void CopyableCommandBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShape::roundedRect(QRectF(rect()), 10), Theme::inverseSurface().resolved());
}

} // namespace vantle
