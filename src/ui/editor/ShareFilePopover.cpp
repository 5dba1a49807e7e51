/*
 * Builds the share popover of one markdown file and keeps it in step with a ShareFileState. Clicks
 * and Ctrl+Return go to the state object, which does the work and emits changed; refresh() then
 * reads the state back and decides which section shows, which buttons are enabled and where a
 * spinner runs. No widget here keeps a copy of that state beyond what it paints. Colours take a
 * separate path: palettes are set again by recolor(), while the custom-painted widgets resolve
 * theirs as they paint. Stopping a share hides the popover, asks in a sheet over the parent
 * window, and brings the popover back once the sheet closes.
 */
#include "ui/editor/ShareFilePopover.h"

#include "platform/Clock.h"
#include "ui/components/Appearance.h"
#include "ui/components/ButtonStyle.h"
#include "ui/components/ConfirmSheet.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/Popover.h"
#include "ui/components/Sheet.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleSpinner.h"
#include "ui/editor/PlainLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace vantle {

namespace share_popover_detail {

// A symbol in a theme colour, redrawn in the current appearance.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, qreal pointSize, QFont::Weight weight, ThemeColor color, QWidget* parent)
        : QWidget(parent), m_name(std::move(name)), m_pointSize(pointSize), m_weight(weight),
          m_color(std::move(color)) {
        // Rounded up so that a fractional box is not cut at the right and bottom edges. The side
        // is fixed here from the point size; set() swaps name and colour but leaves the size
        // alone.
        const int side = int(std::ceil(Symbols::boxSize(pointSize)));
        setFixedSize(side, side);
    }
    void set(const QString& name, const ThemeColor& color) {
        m_name = name;
        m_color = color;
        update();
    }
    const QString& name() const { return m_name; }

protected:
    // The theme colour is resolved on each paint and not stored, so a plain repaint is enough
    // after a change of appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(painter, QRectF(rect()), m_name, m_pointSize, m_weight, m_color.resolved());
    }

private:
    QString m_name;
    qreal m_pointSize;
    QFont::Weight m_weight;
    ThemeColor m_color;
};

// A full-width button whose label gets a small spinner before it while its
// request runs.
class BusyButton : public StyledButton {
public:
    static constexpr int kSpinnerSize = 12;
    static constexpr int kSpinnerSpacing = 8;

    // The spinner is a child that lies over the button, so it is made transparent to the mouse: a
    // click on it still reaches the button.
    BusyButton(const ButtonStyle& style, const QString& text, QWidget* parent)
        : StyledButton(style, text, parent),
          m_spinner(new VantleSpinner(kSpinnerSize, Theme::textPrimary(), this)) {
        m_spinner->hide();
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Changes the look alone: the button stays clickable unless the caller also disables it, as
    // refresh() does. The spinner is placed again here because otherwise only a resize moves it,
    // and the label may have changed since the last one.
    void setBusy(bool busy) {
        m_busy = busy;
        m_spinner->setVisible(busy);
        placeSpinner();
        update();
    }
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        StyledButton::resizeEvent(event);
        placeSpinner();
    }
    // Works as a pair with placeSpinner(): spinner, gap and title are centred as one group. The
    // group is 12 + 8 = 20 wider than the title, so the title moves right by half of that, 10, and
    // the spinner takes the room freed on its left.
    void paintContent(QPainter& painter, const QRectF& rect) override {
        // The title moves right to make room for the spinner.
        const qreal shift = m_busy ? (kSpinnerSize + kSpinnerSpacing) / 2.0 : 0;
        StyledButton::paintContent(painter, rect.translated(shift, 0));
    }

private:
    // Finds the left edge of the centred group. With the content centred at 150 and a title 100
    // wide, the group is 120 wide and starts at 90; the spinner covers 90 to 102, and after the
    // gap of 8 the title runs from 110 to 210, whose centre is 160, the 10 that paintContent()
    // adds. A change to either constant has to reach both methods.
    void placeSpinner() {
        const QRectF content = contentRect();
        // Measured in the style's label font when it has one, else the widget's own; another font
        // here would put the spinner over the title or too far from it.
        const qreal textWidth =
            QFontMetricsF(buttonStyle().labelFont().value_or(font())).horizontalAdvance(text());
        const qreal x = content.center().x() - (textWidth + kSpinnerSize + kSpinnerSpacing) / 2.0;
        m_spinner->setGeometry(int(x), int(content.center().y() - kSpinnerSize / 2.0), kSpinnerSize,
                               kSpinnerSize);
    }

    VantleSpinner* m_spinner;
    bool m_busy = false;
};

// The link, in a rounded field that copies it when clicked.
class LinkField : public InteractiveButton {
public:
    static constexpr int kHorizontalPadding = 8;
    static constexpr int kVerticalPadding = 6;
    static constexpr qreal kCornerRadius = 6;
    static constexpr int kSymbolPointSize = 11;

    explicit LinkField(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The accessible name holds the whole link, since the painted text may be shortened to fit.
    void setLink(const QString& link) {
        m_link = link;
        setAccessibleName(link);
        update();
    }
    void setCopied(bool copied) {
        m_copied = copied;
        update();
    }
    const QString& link() const { return m_link; }
    QString symbol() const { return m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"); }

protected:
    // The height fits the taller of the text line and the symbol, plus the padding above and
    // below. The 160 is just a hint: the expanding size policy lets the layout stretch the field.
    QSize contentSizeHint() const override {
        const QFontMetricsF metrics(linkFont());
        const int height = int(std::ceil(std::max(metrics.height(), Symbols::boxSize(kSymbolPointSize))));
        return {160, height + 2 * kVerticalPadding};
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        // Pulled in by half the pen's width so that the 1 wide outline falls inside the widget and
        // is not clipped at its edges.
        const QRectF field = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = ContinuousShape::roundedRect(field, kCornerRadius);
        painter.fillPath(shape, Theme::surface().resolved());
        painter.setPen(QPen(Theme::wash().resolved(), 1));
        painter.drawPath(shape);
        const QRectF inner =
            rect.adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding);
        const qreal box = Symbols::boxSize(kSymbolPointSize);
        // The symbol is laid out first, against the right padding, and the text gets what remains.
        // In a rect 316 wide with a box of 14, the symbol spans 294 to 308 and the text 8 to 286,
        // which leaves 8 between them.
        const QRectF symbolRect(inner.right() - box, inner.center().y() - box / 2, box, box);
        Symbols::paint(painter, symbolRect, symbol(), kSymbolPointSize, QFont::Medium,
                       (m_copied ? Theme::successText() : Theme::textTertiary()).resolved());
        const QRectF textRect(inner.left(), inner.top(), symbolRect.left() - 8 - inner.left(),
                              inner.height());
        painter.setFont(linkFont());
        painter.setPen(Theme::textPrimary().resolved());
        // Shortened at paint time because the room depends on the current width. Cutting the
        // middle keeps both the start and the end of the link readable.
        const QString shown = QFontMetricsF(linkFont()).elidedText(m_link, Qt::ElideMiddle, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    static QFont linkFont() { return Fonts::monospaced(11); }

    QString m_link;
    bool m_copied = false;
};

} // namespace share_popover_detail

using namespace share_popover_detail;

// Runs inside the constructor's initializer list, before m_state and the child widgets exist, so
// it may not touch them; it merely captures a guarded pointer to the widget.
ShareFileState::Services ShareFilePopover::withSheetConfirmation(ShareFileState::Services services) {
    // A caller's own way of asking wins and is passed through unchanged.
    if (services.askToConfirm)
        return services;
    // The question is a sheet of the window the popover came from (the
    // popover itself has stepped aside by then).
    services.askToConfirm = [self = QPointer<ShareFilePopover>(this)](ConfirmRequest request) {
        // The popover can be destroyed before the question is asked, so the pointer is checked
        // first; the sheet is then given no window to start from.
        QWidget* from = self ? self->window() : nullptr;
        // When the popover's window has a parent, the sheet goes to that parent's top-level
        // window. A popover without one is itself used.
        if (from && from->parentWidget())
            from = from->parentWidget()->window();
        Sheet* sheet = ConfirmSheet::present(std::move(request), from);
        // Answered either way, the popover comes back: the withdrawal runs
        // and tells how it went where the person asked for it.
        QObject::connect(sheet, &Sheet::closed, self, [self] {
            // Does nothing when the popover is gone or its window is not a Popover, such as a
            // plain popup that was closed instead of stepping aside.
            if (auto* popover = self ? qobject_cast<Popover*>(self->window()) : nullptr)
                popover->comeBack();
        });
    };
    return services;
}

ShareFilePopover::ShareFilePopover(BoardStore& store, const QString& folderPath, const QString& relativePath,
                                   QWidget* parent)
    : ShareFilePopover(store, folderPath, relativePath, ShareFileState::Services{}, parent) {}

// The QWidget base is built first, so `this` can already serve as the state's parent, which
// deletes it along with the popover.
ShareFilePopover::ShareFilePopover(BoardStore& store, const QString& folderPath, const QString& relativePath,
                                   ShareFileState::Services services, QWidget* parent)
    : QWidget(parent), m_state(new ShareFileState(store, folderPath, relativePath,
                                                  withSheetConfirmation(std::move(services)), this)) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_headerSymbol = new SymbolMark(QStringLiteral("square.and.arrow.up"), 13, QFont::DemiBold,
                                    Theme::textPrimary(), this);
    m_title = plainLabel(QStringLiteral("Share md file"), Fonts::system(14, QFont::DemiBold), this);
    header->addWidget(m_headerSymbol);
    header->addWidget(m_title);
    header->addStretch();
    layout->addLayout(header);

    // The two sections are siblings in one layout, and refresh() shows exactly one of them. A
    // hidden section takes no room, which is why the popover's height changes between the two.
    m_notShared = new QWidget(this);
    auto* notShared = new QVBoxLayout(m_notShared);
    notShared->setContentsMargins(0, 0, 0, 0);
    notShared->setSpacing(12);
    m_explanation = plainLabel(m_state->notSharedText(), Fonts::system(13), m_notShared);
    m_explanation->setWordWrap(true);
    // 340 less the two margins of 12 gives 316. The fixed width settles where the words wrap, and
    // so the height that adjustSize() works out; the error label below is set up the same way.
    m_explanation->setFixedWidth(kWidth - 24);
    m_publish = new BusyButton(ButtonStyle::primary(ThemedButtonSize::compact),
                               QStringLiteral("Make public & copy link"), m_notShared);
    notShared->addWidget(m_explanation);
    notShared->addWidget(m_publish);
    layout->addWidget(m_notShared);

    m_shared = new QWidget(this);
    auto* shared = new QVBoxLayout(m_shared);
    shared->setContentsMargins(0, 0, 0, 0);
    shared->setSpacing(12);
    m_link = new LinkField(m_shared);
    m_lastUpdated = plainLabel({}, Fonts::system(11), m_shared);
    m_update = new BusyButton(ButtonStyle::secondary(ThemedButtonSize::compact),
                              QStringLiteral("Update with current content"), m_shared);
    m_stop = new StyledButton(ButtonStyle::tertiary(TertiaryButtonTone::destructive),
                              QStringLiteral("Stop sharing"), m_shared);
    m_stop->setSymbol(QStringLiteral("xmark"));
    m_stop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    shared->addWidget(m_link);
    shared->addWidget(m_lastUpdated);
    shared->addWidget(m_update);
    shared->addWidget(m_stop);
    layout->addWidget(m_shared);

    m_error = plainLabel({}, Fonts::system(11), this);
    m_error->setWordWrap(true);
    m_error->setFixedWidth(kWidth - 24);
    layout->addWidget(m_error);

    connect(m_publish, &QAbstractButton::clicked, m_state, &ShareFileState::publish);
    // Updating is publishing again: both buttons lead to the same slot, and refresh() picks which
    // of them spins by whether the file is already shared.
    connect(m_update, &QAbstractButton::clicked, m_state, &ShareFileState::publish);
    // The link is read at the click, so a link that changed since the popover was built is the one
    // copied.
    connect(m_link, &QAbstractButton::clicked, m_state, [this] { m_state->copyLink(m_state->link()); });
    connect(m_stop, &QAbstractButton::clicked, m_state, [this] {
        // The question is asked over the window, so the popover steps aside
        // until it is answered (a popup cannot stay open under it).
        if (auto* popover = qobject_cast<Popover*>(window()))
            popover->stepAside();
        else if (window() != this && window()->windowFlags().testFlag(Qt::Popup))
            window()->close();
        // Comes after the step aside on purpose: this call leads to the sheet, which must not open
        // under a popup.
        m_state->confirmStopSharing();
    });
    // Bound to the window (the popover's own), so that it works whatever has
    // the focus inside it; it lives only while the publish button is shown.
    auto* publishShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), m_notShared);
    // Qt tells the keypad's Enter from the main Return key, so each needs its own shortcut.
    auto* publishShortcutEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), m_notShared);
    for (QShortcut* shortcut : {publishShortcut, publishShortcutEnter}) {
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A disabled publish button means a request is running, so pressing the keys again
            // does not start a second one. Going through click() keeps the keys on the same path
            // as the mouse.
            if (!m_state->isShared() && m_publish->isEnabled())
                m_publish->click();
        });
    }

    connect(m_state, &ShareFileState::changed, this, &ShareFilePopover::refresh);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &ShareFilePopover::recolor);
    // Both run last because they touch nearly all the widgets made above. This first refresh()
    // also fills in the link and the error and hides the section that does not apply.
    recolor();
    refresh();
}

// The button accessors are defined here and not in the header, where the button classes are merely
// declared: turning the pointer into a QAbstractButton needs the full class.
QAbstractButton* ShareFilePopover::publishButton() const {
    return m_publish;
}
QAbstractButton* ShareFilePopover::linkButton() const {
    return m_link;
}
QAbstractButton* ShareFilePopover::updateButton() const {
    return m_update;
}
QAbstractButton* ShareFilePopover::stopButton() const {
    return m_stop;
}
QString ShareFilePopover::linkSymbol() const {
    return m_link->symbol();
}

void ShareFilePopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // "Last updated" is worded when shown; nothing refreshes it on a timer.
    refresh();
    // The keys go into the popover as it opens, on its first control: a
    // popup gives them to its focus widget, and without one they reach
    // nothing inside it.
    if (!focusWidget())
        (m_state->isShared() ? static_cast<QWidget*>(m_link) : m_publish)->setFocus(Qt::PopupFocusReason);
}

// Can run at any time and as often as wanted, since it derives everything from the state and keeps
// nothing from the run before.
void ShareFilePopover::refresh() {
    const bool shared = m_state->isShared();
    const bool working = m_state->working();
    m_notShared->setVisible(!shared);
    m_shared->setVisible(shared);
    m_publish->setEnabled(!working);
    // The spinner goes on the button of the visible section: a first publish spins m_publish, and
    // work on a shared file spins m_update. The other controls are just disabled.
    m_publish->setBusy(working && !shared);
    m_update->setEnabled(!working);
    m_update->setBusy(working && shared);
    m_stop->setEnabled(!working);
    m_link->setLink(m_state->link());
    m_link->setCopied(m_state->copied());
    m_link->setToolTip(m_state->copyToolTip());
    m_lastUpdated->setText(m_state->lastUpdatedText(Clock::now()));
    const std::optional<QString>& error = m_state->errorMessage();
    m_error->setText(error.value_or(QString()));
    // Shown by whether there is an error, not by its text; without one the label is hidden and
    // leaves no gap at the bottom.
    m_error->setVisible(error.has_value());
    // Has to follow the visibility and text changes above, as the new height comes from them, and
    // to precede the window's own adjustment, which fits itself around this widget.
    adjustSize();
    // A popover window follows its content's height.
    if (window() != this && window()->windowFlags().testFlag(Qt::Popup))
        window()->adjustSize();
}

// A palette holds the colour as resolved at that moment, so the labels must be given theirs again
// at each change of scheme. The closing update() repaints the parts that resolve their colours
// while painting.
void ShareFilePopover::recolor() {
    setTextColor(m_title, Theme::textPrimary());
    setTextColor(m_explanation, Theme::textSecondary());
    setTextColor(m_lastUpdated, Theme::textTertiary());
    setTextColor(m_error, Theme::dangerText());
    update();
}

} // namespace vantle
