/*
 * Lays out the capture sheet and keeps it in step with SnippetCaptureSheetModel, which holds the
 * state. Edits and clicks go to the model's methods; its changed signal comes back to refresh(),
 * which sets fields, rows and buttons from the model and then asks for the window height they
 * need. Keys held since the shortcut are replayed into a field once the view has the focus, or
 * without it through takeHeldKeysUnfocused(). The actions' row is built here, but takeFooter()
 * lets the window place it elsewhere.
 */
#include "SnippetCaptureView.h"
#include "SnippetCaptureWindow.h"

#include "SnippetCaptureSheetModel.h"

#include "ui/components/AccessibilityHidden.h"
#include "ui/components/Appearance.h"
#include "ui/components/ButtonStyle.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/RoundedTextField.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace vantle {

namespace {

// The editor's rounded frame: a 1-point wash stroke inside the edge.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::wash().resolved(), 1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is 1 wide and centred on the path, so the path lies half a unit inside: for a
        // width of 200 it runs from 0.5 to 199.5 and the stroke fills 0 to 1 and 199 to 200. On
        // the edge itself, half the stroke would be clipped.
        painter.drawPath(ContinuousShape::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6));
    }
};

// A text-only button in the interactive plain style, drawn in the deep lime.
class LinkButton : public InteractiveButton {
public:
    LinkButton(const QString& text, QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setText(text);
        setAccessibleName(text);
    }

protected:
    QSize contentSizeHint() const override {
        // Measured in the font paintContent() draws with; the two must change together, or the
        // link is clipped or leaves a gap.
        const QFontMetrics metrics(Fonts::system(11));
        return QSize(metrics.horizontalAdvance(text()) + 1, metrics.height());
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setFont(Fonts::system(11));
        // The accent's text role: the deep lime cannot be read on light.
        painter.setPen(Theme::accentText().resolved());
        painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel would otherwise guess the format, and words that look like markup, in a quoted path
    // for instance, would be rendered instead of shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Sets both roles because a label takes its colour from WindowText and a text editor from Text;
// one helper then serves both.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// The colour is drawn into the pixmap, so a change of scheme needs a new pixmap; applyColors()
// calls this again for each icon.
void setSymbol(QLabel* label, const QString& name, const QColor& color) {
    const qreal ratio = label->devicePixelRatioF();
    label->setPixmap(Symbols::pixmap(name, 10, QFont::Normal, color, ratio));
}

// Hands the icon and the text label back through the two references. The icon has no picture until
// applyColors() runs, and the row has no stretch, so that a caller can add more widgets before
// closing it with one.
QWidget* hintRow(QWidget* parent, QLabel*& icon, QLabel*& text, const QString& words) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    icon = new QLabel(row);
    AccessibilityHidden::apply(icon);
    text = plainLabel(words, Fonts::system(11), row);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// The model is a child of this view and goes with it; its destructor writes a draft that is still
// waiting.
SnippetCaptureView::SnippetCaptureView(BoardStore* store, SnippetCaptureCoordinator* coordinator, QWidget* parent)
    : QWidget(parent), m_model(new SnippetCaptureSheetModel(store, coordinator, this)) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);

    m_heading = plainLabel(QStringLiteral("Capture snippet"), Fonts::system(24, QFont::Bold), this);
    column->addWidget(m_heading);

    m_titleField = new RoundedTextField(this);
    m_titleField->setPlaceholderText(QStringLiteral("Title (optional)"));
    m_titleField->setAccessibleName(QStringLiteral("Title (optional)"));
    m_titleField->setFont(Fonts::system(Fonts::kBodySize));
    column->addWidget(m_titleField);

    m_editorFrame = new EditorFrame(this);
    // At this minimum of 196 the frame's layout margins take 1 above and 1 below, which leaves the
    // editor 194, more than its own minimum of 180.
    m_editorFrame->setMinimumHeight(180 + 16);
    auto* frameLayout = new QVBoxLayout(m_editorFrame);
    // Keeps the editor off the stroke that EditorFrame paints along its edge.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_editor = new QPlainTextEdit(m_editorFrame);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Fonts::system(14));
    m_editor->setMinimumHeight(180);
    m_editor->setAccessibleName(QStringLiteral("Snippet text"));
    m_editor->document()->setDocumentMargin(7);
    m_editor->viewport()->setAutoFillBackground(false);
    // Tab moves on to the next widget instead of putting a tab character into the snippet.
    m_editor->setTabChangesFocus(true);
    frameLayout->addWidget(m_editor);
    m_placeholder = plainLabel(QStringLiteral("Paste or type here"), Fonts::system(14), m_editorFrame);
    // The label lies over the editor, outside the frame's layout, which is why it is sized and
    // moved by hand below. Without this attribute a click on the words would not reach the editor.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibilityHidden::apply(m_placeholder);
    m_placeholder->adjustSize();
    m_placeholder->move(12, 12);
    column->addWidget(m_editorFrame, 1);

    m_limitedRow = hintRow(this, m_limitedIcon, m_limitedText, QStringLiteral("Auto-capture limited — paste manually or"));
    m_enableButton = new LinkButton(QStringLiteral("enable Accessibility access"), m_limitedRow);
    // The cast relies on hintRow() giving each row a QHBoxLayout. The stretch after the link keeps
    // it right behind the words.
    static_cast<QHBoxLayout*>(m_limitedRow->layout())->addWidget(m_enableButton, 0, Qt::AlignVCenter);
    static_cast<QHBoxLayout*>(m_limitedRow->layout())->addStretch(1);
    column->addWidget(m_limitedRow);

    m_replaceRow = new QWidget(this);
    auto* replaceLayout = new QHBoxLayout(m_replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->setSpacing(8);
    m_replaceText = plainLabel(QLatin1String(SnippetCaptureSheetModel::kReplaceQuestion), Fonts::system(13), m_replaceRow);
    m_replaceText->setWordWrap(true);
    m_keepMineButton = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Keep mine"),
                                        m_replaceRow);
    m_replaceButton = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Replace"),
                                       m_replaceRow);
    replaceLayout->addWidget(m_replaceText, 1, Qt::AlignVCenter);
    replaceLayout->addWidget(m_keepMineButton, 0, Qt::AlignVCenter);
    replaceLayout->addWidget(m_replaceButton, 0, Qt::AlignVCenter);
    column->addWidget(m_replaceRow);

    m_prefilledRow = hintRow(this, m_prefilledIcon, m_prefilledText, QStringLiteral("Pre-filled from selection"));
    static_cast<QHBoxLayout*>(m_prefilledRow->layout())->addStretch(1);
    column->addWidget(m_prefilledRow);

    // The coordinator's hint is our own text, the error may quote a path.
    m_messageLabel = plainLabel(QString(), Fonts::system(11), this);
    m_messageLabel->setWordWrap(true);
    column->addWidget(m_messageLabel);
    m_errorLabel = plainLabel(QString(), Fonts::system(13), this);
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);

    // The actions' row, a widget of its own: the window keeps it below the
    // part that scrolls, always whole.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("captureFooter"));
    auto* bottom = new QHBoxLayout(m_footer);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(8);
    m_footnote = new QLabel(m_footer);
    m_footnote->setTextFormat(Qt::RichText);
    m_footnote->setFont(Fonts::system(11));
    m_footnote->setText(QStringLiteral("Saves to <span style=\"font-family:'%1'\">notes/</span> as markdown")
                            .arg(QLatin1String(Fonts::kMonospacedFamily)));
    // The label's text carries markup; this gives the same words without it.
    m_footnote->setAccessibleName(QStringLiteral("Saves to notes/ as markdown"));
    bottom->addWidget(m_footnote, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    const ButtonStyle secondary = ButtonStyle::secondary(ThemedButtonSize::regular);
    m_cancelButton = new StyledButton(secondary, QStringLiteral("Cancel"), m_footer);
    m_saveButton =
        new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular), QStringLiteral("Save"), m_footer);
    bottom->addWidget(m_cancelButton);
    bottom->addWidget(m_saveButton);
    column->addWidget(m_footer);

    // The window's: the footer's buttons may lie outside this view.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_cancelButton, &QAbstractButton::click);
    // Return in the title field is the default action; in the editor it
    // starts a new line.
    connect(m_titleField, &QLineEdit::returnPressed, m_saveButton, [this] {
        if (m_saveButton->isEnabled())
            m_saveButton->click();
    });

    // textEdited comes only from the user's edits, so the setText() in refresh() does not return
    // to the model as typing.
    connect(m_titleField, &QLineEdit::textEdited, m_model, &SnippetCaptureSheetModel::setTitle);
    // This signal fires for refresh()'s setPlainText() too. When the editor reads back the text
    // the model already holds, the model's setText() returns at once, so no draft timer starts and
    // no further changed is emitted.
    connect(m_editor, &QPlainTextEdit::textChanged, m_model, [this] { m_model->setText(m_editor->toPlainText()); });
    connect(m_cancelButton, &QAbstractButton::clicked, m_model, &SnippetCaptureSheetModel::cancel);
    connect(m_saveButton, &QAbstractButton::clicked, m_model, &SnippetCaptureSheetModel::save);
    connect(m_enableButton, &QAbstractButton::clicked, m_model, &SnippetCaptureSheetModel::openAccessibilitySettings);
    connect(m_keepMineButton, &QAbstractButton::clicked, m_model, &SnippetCaptureSheetModel::keepTypedText);
    connect(m_replaceButton, &QAbstractButton::clicked, m_model, &SnippetCaptureSheetModel::replaceWithNewCapture);
    // Either field gaining the focus is a moment to take the held keys; see eventFilter().
    m_titleField->installEventFilter(this);
    m_editor->installEventFilter(this);
    connect(m_model, &SnippetCaptureSheetModel::changed, this, &SnippetCaptureView::refresh);
    connect(m_model, &SnippetCaptureSheetModel::focusTextRequested, m_editor,
            [this] { m_editor->setFocus(Qt::OtherFocusReason); });
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &SnippetCaptureView::applyColors);

    applyColors();
    // Needed although nothing has changed yet: the model may have loaded a draft in its own
    // constructor, before changed was connected.
    refresh();
}

QWidget* SnippetCaptureView::placeholder() const { return m_placeholder; }

// Takes the row out of the layout only: it stays a child of this view until the caller gives it
// another parent. The view keeps its pointers to the footnote and the buttons, and refresh() and
// applyColors() go on using them, so the footer must live as long as those can run.
QWidget* SnippetCaptureView::takeFooter() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->removeWidget(m_footer);
    // The margin below the actions goes with them.
    QMargins margins = column->contentsMargins();
    margins.setBottom(0);
    column->setContentsMargins(margins);
    return m_footer;
}

void SnippetCaptureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at every show, not just the first, so a window that was hidden and comes back picks up
    // the capture waiting in the coordinator. The base class comes first; appear() then leads to
    // refresh() and to the editor asking for the focus.
    m_model->appear();
}

bool SnippetCaptureView::eventFilter(QObject* watched, QEvent* event) {
    // Qt has set the application's focus widget before it sends FocusIn, so the check in
    // takeHeldKeysWhenFocused() sees the new field. The event is passed on, as the field still has
    // to handle it.
    if ((watched == m_editor || watched == m_titleField) && event->type() == QEvent::FocusIn)
        takeHeldKeysWhenFocused();
    return QWidget::eventFilter(watched, event);
}

void SnippetCaptureView::takeHeldKeysWhenFocused() {
    QWidget* focused = QApplication::focusWidget();
    // Unless the view is visible in the active window with the focus on one of its children, the
    // keys are not taken from the model and wait for a later call. A focused button in a footer
    // that was moved out of this view does not count.
    if (!isVisible() || !window()->isActiveWindow() || !focused || !isAncestorOf(focused))
        return;
    replayHeldKeys(focused);
}

// The presenter calls this once its wait after showing is over. A window that did become active
// takes the ordinary path, and so does a hidden view, for which that path does nothing.
void SnippetCaptureView::takeHeldKeysUnfocused() {
    if (!isVisible() || window()->isActiveWindow()) {
        takeHeldKeysWhenFocused();
        return;
    }
    // QApplication::focusWidget() is no help while the window is inactive; the window's own
    // focusWidget() is the child that would have the focus if it were active. The editor stands in
    // when there is none or it lies outside this view.
    QWidget* target = window()->focusWidget();
    replayHeldKeys(target && isAncestorOf(target) ? target : m_editor);
}

void SnippetCaptureView::replayHeldKeys(QWidget* first) {
    // In the order they were typed, as if typed now: into the field with
    // the focus, never into another window.
    QPointer<QWidget> target = first;
    for (const GlobalShortcut::HeldKey& held : m_model->takeHeldKeys()) {
        // Looked up anew for each key, as a key can move the focus. With the title focused in an
        // active window, the keys a, Tab, b put a into the title, move on, and put b into the
        // editor.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            target = focused;
        if (!target || !isAncestorOf(target))
            break;
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        // Sent straight to the widget and handled before the call returns, so this works without
        // the window having the keyboard too.
        QCoreApplication::sendEvent(target, &press);
        // Handling the press may have deleted the widget; the QPointer is then null and the
        // release must not be sent.
        if (!target)
            break;
        QKeyEvent release(QEvent::KeyRelease, held.key, held.modifiers, held.text);
        QCoreApplication::sendEvent(target, &release);
    }
}

void SnippetCaptureView::refresh() {
    const SnippetCaptureSheetModel& model = *m_model;
    // Written only when different: setting the same text again would move the cursor away from
    // where the user is typing. The editor below has the same guard, and its setPlainText() would
    // also drop the undo history.
    if (m_titleField->text() != model.title())
        m_titleField->setText(model.title());
    if (m_editor->toPlainText() != model.text()) {
        m_editor->setPlainText(model.text());
        // Typing goes on after the text put in, not before it.
        m_editor->moveCursor(QTextCursor::End);
    }
    m_placeholder->setVisible(model.showsPlaceholder());
    m_placeholder->raise();
    m_editor->setAccessibleDescription(model.textAccessibilityHint());
    m_limitedRow->setVisible(model.showsLimitedCapture());
    m_prefilledRow->setVisible(model.prefilledFromSelection());
    m_replaceRow->setVisible(model.asksToReplace());
    const std::optional<QString> message = model.captureMessage();
    m_messageLabel->setVisible(message.has_value());
    m_messageLabel->setText(message.value_or(QString()));
    // One label serves both, and the save error goes first. If a save and the draft have both
    // failed, only the save error shows; the draft notice appears once the model resets that
    // error.
    const std::optional<QString> error = model.errorMessage() ? model.errorMessage() : model.draftNotice();
    m_errorLabel->setVisible(error.has_value());
    m_errorLabel->setText(error.value_or(QString()));
    m_saveButton->setEnabled(model.canSave());
    // Comes last because hidden rows take no room in the layout: the height is right only after
    // every row above has been shown or hidden and its text set.
    growWindowToFit();
}

void SnippetCaptureView::growWindowToFit() {
    // The window starts at its designed size; hint rows and a long error
    // may need more height, never less.
    QWidget* top = window();
    // The view is its own window while it has no parent, as it may be during the constructor's
    // refresh(); there is nothing around it to grow.
    if (top == this)
        return;
    // Wrapped labels get taller as they get narrower, so the height is asked for at the fixed
    // width. The layout answers -1 when no item's height depends on the width, and the plain size
    // hint is used instead. A footer that was taken out is not counted.
    int needed = layout()->totalHeightForWidth(kWidth);
    if (needed < 0)
        needed = layout()->totalSizeHint().height();
    // The window's size is fixed (it cannot be resized); it is set anew.
    if (auto* captureWindow = qobject_cast<SnippetCaptureWindow*>(top)) {
        captureWindow->setContentHeight(needed);
    } else if (needed > top->height()) {
        // Any other window only grows: at height 450, a need of 500 sets 500, while a need of 400
        // leaves 450.
        top->setFixedHeight(needed);
    }
}

// Palettes and icon pixmaps hold colours resolved at the time of the call, so all of them are set
// again whenever the scheme changes. EditorFrame and LinkButton resolve theirs while painting and
// have no line here.
void SnippetCaptureView::applyColors() {
    const QColor primary = Theme::textPrimary().resolved();
    const QColor secondary = Theme::textSecondary().resolved();
    setTextColor(m_heading, primary);
    setTextColor(m_editor, primary);
    setTextColor(m_placeholder, Theme::textTertiary().resolved());
    for (QLabel* label : {m_limitedText, m_prefilledText, m_messageLabel, m_footnote})
        setTextColor(label, secondary);
    setTextColor(m_replaceText, primary);
    setTextColor(m_errorLabel, Theme::dangerText().resolved());
    setSymbol(m_limitedIcon, QStringLiteral("hand.raised"), secondary);
    setSymbol(m_prefilledIcon, QStringLiteral("text.cursor"), secondary);
    // Starts from the palette setTextColor() has just changed, so the text colour is kept. The
    // transparent base goes with the viewport's switched-off background fill and lets what lies
    // behind the editor show through.
    QPalette editorPalette = m_editor->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(editorPalette);
    update();
}

} // namespace vantle
