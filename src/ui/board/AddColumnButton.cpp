/*
 * Switches between a compact button and a small title form, both children of one widget that sizes
 * itself to whichever shows. The model holds the state: clicks, Return and Escape change it, then
 * refresh copies it to the widgets, so the model must change first. A committed title goes to the
 * store, and the new column's id is announced if the keyboard focus was in this control. Closing
 * the form hands the focus to the collapsed button unless it has moved elsewhere by then.
 */
#include "AddColumnButton.h"

#include "BoardLayout.h"

#include "store/BoardStore.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

namespace vantle {

namespace {

constexpr int kFormWidth = 288;
constexpr int kFormPadding = 12;

class FormFrame : public QWidget {
public:
    explicit FormFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(3, 1, -3, -5); // room for the small shadow
        const ShadowPreset& shadow = Theme::shadowSmall();
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow.color);
        painter.drawPath(ContinuousShape::roundedRect(shape.translated(shadow.x, shadow.y), 14));
        painter.setBrush(Theme::surfaceRaised().resolved());
        painter.drawPath(ContinuousShape::roundedRect(shape, 14));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::wash().resolved(), 1));
        // Half a pixel in, the 1 pixel outline lies wholly inside the filled shape; the radius
        // shrinks by the same half to stay parallel.
        painter.drawPath(ContinuousShape::roundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 13.5));
    }
};

class CancelButton : public InteractiveButton {
public:
    explicit CancelButton(QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setHitTargetMinimum(28);
        setAccessibleName(QStringLiteral("Cancel"));
    }

protected:
    QSize contentSizeHint() const override {
        const int side = int(std::ceil(Symbols::boxSize(12)));
        return QSize(side, side);
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        Symbols::paint(painter, rect, QStringLiteral("xmark"), 12, QFont::Medium, Theme::textSecondary().resolved());
    }
};

} // namespace

AddColumnButton::AddColumnButton(BoardStore& store, double columnHeight, QWidget* parent)
    : QWidget(parent), m_store(store), m_columnHeight(columnHeight) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_collapsed = new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact), QStringLiteral("Add column"),
                                   this);
    m_collapsed->setSymbol(QStringLiteral("plus"));
    layout->addWidget(m_collapsed, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(m_collapsed, &QAbstractButton::clicked, this, [this] {
        m_model.begin();
        // Refresh comes first: it shows the form and fills the field with the kept title, which
        // selectAll below needs.
        refresh();
        m_field->setFocus(Qt::OtherFocusReason);
        // Kept words come back selected: typing replaces them.
        if (m_model.titleIsKept())
            m_field->selectAll();
    });

    m_form = new FormFrame(this);
    auto* stack = new QVBoxLayout(m_form);
    // The extra 3, 1, 3 and 5 match the insets FormFrame paints its shape with, leaving 12 pixels
    // of padding inside the shape.
    stack->setContentsMargins(kFormPadding + 3, kFormPadding + 1, kFormPadding + 3, kFormPadding + 5);
    stack->setSpacing(8);
    m_field = new QLineEdit(m_form);
    m_field->setPlaceholderText(QStringLiteral("Column title…"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFrame(false);
    m_field->setFont(Fonts::system(14, QFont::Medium));
    m_field->setAcceptDrops(false);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_field->installEventFilter(this);
    stack->addWidget(m_field);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_add = new StyledButton(ButtonStyle::tertiaryFill(ThemedButtonSize::compact), QStringLiteral("Add column"), m_form);
    row->addWidget(m_add);
    m_cancel = new CancelButton(m_form);
    row->addWidget(m_cancel);
    row->addStretch(1);
    stack->addLayout(row);
    // 288 + 2 * 12 + 6 = 318: the frame's 3 pixel insets leave a shape 312 wide, and its padding
    // leaves 288 for the field.
    m_form->setFixedWidth(kFormWidth + 2 * kFormPadding + 6);
    layout->addWidget(m_form, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);

    // textEdited fires for typing but not for setText, so refresh can fill in a kept title without
    // setTitle marking it as changed and saving it again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.setTitle(text);
        m_add->setEnabled(m_model.canCommit());
    });
    connect(m_field, &QLineEdit::returnPressed, this, &AddColumnButton::commit);
    connect(m_add, &QAbstractButton::clicked, this, &AddColumnButton::commit);
    connect(m_cancel, &QAbstractButton::clicked, this, &AddColumnButton::cancel);
    refresh();
}

bool AddColumnButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancel();
        // Taken here, so that Escape does not also travel on to the field or a parent.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AddColumnButton::commit() {
    // Read before anything changes, since adding the column can move the focus.
    const bool hadKeys = isAncestorOf(QApplication::focusWidget());
    QSet<QString> before;
    // The new column is found by comparing ids before and after, so these are gathered before
    // addColumn.
    for (const Column& column : m_store.columns())
        before.insert(column.id);
    const std::optional<QString> title = m_model.commit();
    if (!title)
        return refresh();
    m_store.addColumn(*title);
    if (hadKeys) {
        for (const Column& column : m_store.columns()) {
            if (!before.contains(column.id))
                emit columnAddedByKeys(column.id);
        }
    }
    // Asked again because a listener, such as the board, may have moved the focus to the new
    // column; the collapsed button must not take it back then.
    closeForm(hadKeys && isAncestorOf(QApplication::focusWidget()));
}

void AddColumnButton::cancel() {
    const bool hadKeys = isAncestorOf(QApplication::focusWidget());
    m_model.cancel();
    closeForm(hadKeys);
}

void AddColumnButton::closeForm(bool keepKeys) {
    // The keys stay here, on the collapsed button, before the form hides
    // (a hidden focus would pass them on down the window).
    if (keepKeys) {
        m_collapsed->show();
        m_collapsed->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void AddColumnButton::setColumnHeight(double columnHeight) {
    m_columnHeight = columnHeight;
    refresh();
}

void AddColumnButton::refresh() {
    const bool adding = m_model.isAdding();
    m_collapsed->setVisible(!adding);
    m_form->setVisible(adding);
    // Setting equal text would still move the cursor to the end and drop the selection, so it is
    // skipped, for instance when only the height changed.
    if (m_field->text() != m_model.title())
        m_field->setText(m_model.title());
    m_add->setEnabled(m_model.canCommit());
    // The strip lays the control out in a frame no taller than the column.
    QWidget* face = adding ? m_form : static_cast<QWidget*>(m_collapsed);
    const int natural = face->sizeHint().height();
    const int frame = BoardLayout::addColumnFrameHeight(m_columnHeight, adding);
    // In a column 600 high, a collapsed button 30 high gets max(min(30, 600), 48) = 48 and a form
    // 100 high gets 100; in a column 40 high the form is cut to 40, and at a negative height to 0.
    setFixedHeight(std::max(std::min(natural, BoardLayout::widgetHeight(m_columnHeight)), frame));
    setFixedWidth(adding ? m_form->width() : m_collapsed->sizeHint().width());
}

} // namespace vantle
