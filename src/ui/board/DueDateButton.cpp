/*
 * Lets the user see, set and remove a due date through a button that opens a month calendar.
 * DueDateButton builds a fresh panel each time makePanel() is called; in it MonthCalendarView
 * takes the keyboard focus and draws a DayCellButton for each day. The calendar's model holds the
 * month and the keyboard day, and the view changes the model first, then rebuilds the grid or only
 * marks it again. A picked day, the remove button and the Delete key all end in pick(), which
 * reports the text and sets m_presented to false. The date shown changes only through
 * setDueDate().
 */
#include "DueDateButton.h"

#include "BoardIconButton.h"

#include "model/DueDate.h"
#include "platform/Clock.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Divider.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Popover.h"
#include "ui/components/PropertyButton.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"

#include <QAccessible>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vantle {

namespace {

// Clock's seconds are read as a local date, so the day turns at local midnight: 23:30 UTC is
// already tomorrow one hour east.
QDate today() { return QDateTime::fromSecsSinceEpoch(qint64(Clock::now())).date(); }

} // namespace

// ---- Day cell ----

DayCellButton::DayCellButton(QDate day, bool selected, bool today, QWidget* parent)
    : InteractiveButton(ButtonStyle::interactivePlain(), parent), m_day(day), m_selected(selected), m_today(today) {
    // The calendar keeps the focus and moves a keyboard day of its own, so a click on a cell must
    // not take the keys from it.
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(10);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &InteractiveButton::hoveredChanged, this, [this] { update(); });
}

void DayCellButton::paintContent(QPainter& painter, const QRectF& rect) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousShape::roundedRect(cell, 6);
    if (isHovered())
        painter.fillPath(shape, Theme::washStrong().resolved());
    // Painted over the hover fill; the outline for today is left out when today is the selected
    // day.
    if (m_selected)
        painter.fillPath(shape, Theme::inverseSurface().resolved());
    else if (m_today)
        painter.strokePath(shape, QPen(Theme::wash().resolved(), 1));
    // The ring sits inside the cell: its middle runs 1.5 from the edge, so a pen 2 wide covers 0.5
    // to 2.5 and is not cut off.
    if (m_keyboard && m_ringed)
        painter.strokePath(ContinuousShape::roundedRect(cell.adjusted(1, 1, -1, -1), 5),
                           QPen(Theme::focusRing().resolved(), 2));
    painter.setFont(Fonts::system(13, m_selected || m_today ? QFont::DemiBold : QFont::Normal));
    // White on the selected day's dark fill, as on every other dark surface:
    // the surface colour (#222 in the dark appearance) cannot be read there.
    painter.setPen(m_selected ? QColor(Qt::white) : Theme::textPrimary().resolved());
    painter.drawText(rect, Qt::AlignCenter, QString::number(m_day.day()));
}

void DayCellButton::setKeyboardDay(bool keyboard, bool ringed) {
    // markKeyboardDay() calls this on every cell after each move, so unchanged cells return before
    // asking for a repaint.
    if (keyboard == m_keyboard && ringed == m_ringed)
        return;
    m_keyboard = keyboard;
    m_ringed = ringed;
    update();
}

// ---- Calendar ----

MonthCalendarView::MonthCalendarView(MonthCalendarModel model, std::function<void(QDate)> onPick, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_onPick(std::move(onPick)) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Due date calendar"));
    // A group of days, each a button of its own.
    AccessibleRole::set(this, QAccessible::Grouping);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::system(14, QFont::DemiBold));
    colorLabel(m_title, Theme::textPrimary());
    m_previous = new BoardIconButton(QStringLiteral("chevron.left"), 12, QFont::Medium, Theme::textPrimary(),
                                     QSize(30, 26), this, ButtonStyle::toolbarIcon());
    m_previous->setAccessibleName(QStringLiteral("Previous month"));
    m_next = new BoardIconButton(QStringLiteral("chevron.right"), 12, QFont::Medium, Theme::textPrimary(),
                                 QSize(30, 26), this, ButtonStyle::toolbarIcon());
    m_next->setAccessibleName(QStringLiteral("Next month"));
    // Tab reaches every control of the popover: the arrows, the days, and
    // "Remove due date".
    m_previous->setFocusPolicy(Qt::TabFocus);
    m_next->setFocusPolicy(Qt::TabFocus);
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        m_model.shiftMonth(-1);
        rebuildGrid();
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        m_model.shiftMonth(1);
        rebuildGrid();
    });
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_previous);
    header->addWidget(m_next);
    layout->addLayout(header);

    auto* weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    // Symbols come in the model's own week order and are made once, as a change of month does not
    // alter them.
    for (const QString& symbol : m_model.orderedWeekdaySymbols()) {
        auto* label = new QLabel(symbol, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Fonts::system(11, QFont::Medium));
        colorLabel(label, Theme::textTertiary());
        weekdays->addWidget(label, 1);
        m_weekdays << label;
    }
    layout->addLayout(weekdays);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(2);
    for (int column = 0; column < 7; ++column)
        m_grid->setColumnStretch(column, 1);
    layout->addLayout(m_grid);
    rebuildGrid();
}

DayCellButton* MonthCalendarView::cellFor(QDate day) const {
    for (DayCellButton* cell : m_cells) {
        if (cell->day() == day)
            return cell;
    }
    return nullptr;
}

// Replaces every cell, blank ones included, with those of the model's month. Needed when the month
// changes; a move within it goes through markKeyboardDay() alone.
void MonthCalendarView::rebuildGrid() {
    m_title->setText(m_model.monthTitle());
    for (QWidget* widget : std::as_const(m_gridWidgets)) {
        m_grid->removeWidget(widget);
        // Deleted only once control is back in the event loop, so the old cells are still children
        // for a moment. Clearing both lists now keeps cellFor() and markKeyboardDay() from meeting
        // them.
        widget->deleteLater();
    }
    m_gridWidgets.clear();
    m_cells.clear();
    const auto cells = m_model.gridCells();
    for (int i = 0; i < cells.size(); ++i) {
        QWidget* widget = nullptr;
        if (const auto& day = cells.at(i)) {
            auto* cell = new DayCellButton(*day, m_model.isSelected(*day), m_model.isToday(*day), this);
            cell->setAccessibleName(m_model.accessibleName(*day));
            // The date is copied into the slot, because `cells` is gone by the time of a click.
            connect(cell, &QAbstractButton::clicked, this, [this, date = *day] { m_onPick(date); });
            m_cells << cell;
            widget = cell;
        } else {
            // A place without a day gets a blank of the same height, so the grid keeps its rows
            // and columns.
            widget = new QWidget(this);
            widget->setFixedHeight(DayCellButton::kHeight);
        }
        // Seven places to a row: place 9 goes to row 1, column 2.
        m_grid->addWidget(widget, i / 7, i % 7);
        m_gridWidgets << widget;
    }
    markKeyboardDay();
}

void MonthCalendarView::markKeyboardDay() {
    DayCellButton* chosen = nullptr;
    for (DayCellButton* cell : std::as_const(m_cells)) {
        const bool keyboard = m_model.isKeyboardDay(cell->day());
        // The ring needs both focus on the grid and m_ringShown, but the cell is told of its
        // keyboard day either way.
        cell->setKeyboardDay(keyboard, hasFocus() && m_ringShown);
        if (keyboard)
            chosen = cell;
    }
    // The keys stay on the grid; a screen reader hears the day they are on.
    if (chosen && hasFocus() && chosen != m_announced) {
        // Remembered so that marking the same cell again is not announced twice; losing focus
        // clears it, so coming back announces the day anew.
        m_announced = chosen;
        QAccessibleEvent moved(chosen, QAccessible::Focus);
        QAccessible::updateAccessibility(&moved);
    } else if (!hasFocus()) {
        m_announced = nullptr;
    }
}

void MonthCalendarView::setRingShown(bool shown) {
    m_ringShown = shown;
    markKeyboardDay();
}

void MonthCalendarView::keyPressEvent(QKeyEvent* event) {
    const QDate month = m_model.displayedMonth();
    switch (event->key()) {
    // In a right-to-left layout Right gives true == false, so the step is -1 and the mark still
    // moves to the right on screen.
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The grid reads in the layout's direction.
        m_model.moveKeyboardDay(
            (event->key() == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1);
        break;
    case Qt::Key_Up:
        m_model.moveKeyboardDay(-7);
        break;
    case Qt::Key_Down:
        m_model.moveKeyboardDay(7);
        break;
    case Qt::Key_PageUp:
        m_model.shiftMonth(-1);
        break;
    case Qt::Key_PageDown:
        m_model.shiftMonth(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        m_onPick(m_model.keyboardDay());
        // Leaves at once instead of going on to the marking below, as a pick takes the popover
        // down.
        return;
    default:
        QWidget::keyPressEvent(event); // Escape reaches the popover
        return;
    }
    // A calendar opened by a click starts without the ring; the first moving key brings it in.
    m_ringShown = true;
    if (m_model.displayedMonth() != month)
        rebuildGrid();
    else
        markKeyboardDay();
}

void MonthCalendarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened by Ctrl+D or a click, the calendar has the keys at once.
    setFocus(Qt::PopupFocusReason);
}

// Ring and announcement both depend on hasFocus(), so the days are marked again when focus comes
// and when it goes.
void MonthCalendarView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    markKeyboardDay();
}

void MonthCalendarView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    markKeyboardDay();
}

// ---- Button ----

DueDateButton::DueDateButton(std::function<void(std::optional<QString>)> onPick, QWidget* parent)
    : QWidget(parent), m_onPick(std::move(onPick)) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new QLabel(label);
    m_text = new QLabel(label);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Fonts::system(13, QFont::Medium));
    row->addWidget(m_icon);
    row->addWidget(m_text);
    m_button = new PropertyButton(label, [this] { return makePanel(); }, this);
    m_button->setPresentationBinding(&m_presented);
    m_button->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    refreshLabel();
}

void DueDateButton::openPicker() {
    // Opening from code counts as opening by keys, so the day's ring shows from the start.
    m_clicked = false;
    m_presented.setValue(true);
}

void DueDateButton::setDueDate(const std::optional<QString>& dueDate) {
    m_dueDate = dueDate;
    refreshLabel();
}

void DueDateButton::refreshLabel() {
    const std::optional<DueInfo> info = dueDateInfo(m_dueDate);
    ThemeColor color = Theme::textSecondary();
    QString icon = QStringLiteral("calendar.badge.plus");
    if (info) {
        icon = QStringLiteral("calendar");
        // Levels other than 0 to 2 keep the secondary colour set above, with the plain calendar
        // icon.
        switch (info->level) {
        case 0:
            color = Theme::dueUrgentTone().foreground;
            break;
        case 1:
            color = Theme::dueSoonTone().foreground;
            break;
        case 2:
            color = Theme::dueLaterTone().foreground;
            break;
        default:
            break;
        }
    }
    m_text->setText(info ? info->label : QStringLiteral("Set due date"));
    colorLabel(m_text, color);
    ThemeBinding::symbol(m_icon, icon, 10, QFont::Normal, color);
    m_button->setAccessibilityText(info ? QStringLiteral("Due: ") + info->label : QStringLiteral("Add due date"));
    // The new text can change the button's width, so the button, this layout and the parent are
    // each told to measure again.
    m_button->labelChanged();
    layout()->invalidate();
    updateGeometry();
}

void DueDateButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Size changes made while hidden do not reach the layout.
    m_button->updateGeometry();
}

bool DueDateButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_button) {
        // Only notes how the button was last pressed and lets the event go on; makePanel() turns
        // this into ring or no ring.
        if (event->type() == QEvent::MouseButtonPress)
            m_clicked = true;
        else if (event->type() == QEvent::KeyPress)
            m_clicked = false;
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<MonthCalendarView*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Caught before the calendar sees it, and only while there is a date to remove; otherwise
        // the key goes on as usual.
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_dueDate) {
            pick(std::nullopt);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty optional means the date is to be removed. The label stays as it was until the owner
// calls setDueDate().
void DueDateButton::pick(const std::optional<QString>& text) {
    if (m_onPick)
        m_onPick(text);
    m_presented.setValue(false);
}

QWidget* DueDateButton::makePanel() {
    auto* panel = new QWidget;
    panel->setFixedWidth(kPanelWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    const std::optional<QDate> selected = m_dueDate ? parseDueDay(*m_dueDate) : std::nullopt;
    const QLocale locale;
    m_calendar = new MonthCalendarView(MonthCalendarModel(selected, today(), locale.firstDayOfWeek(), locale),
                                       [this](QDate day) { pick(dueDateString(day)); }, panel);
    m_calendar->setRingShown(!m_clicked);
    // Used up here, so a click counts for one opening only.
    m_clicked = false;
    layout->addWidget(m_calendar);
    m_calendar->installEventFilter(this);
    if (m_dueDate) {
        layout->addWidget(new Divider(panel));
        m_remove =
            new StyledButton(ButtonStyle::interactivePlain(), QStringLiteral("Remove due date"), panel);
        m_remove->setFont(Fonts::system(13, QFont::Medium));
        m_remove->setLabelColor(Theme::dangerText());
        connect(m_remove, &QAbstractButton::clicked, this, [this] { pick(std::nullopt); });
        layout->addWidget(m_remove, 0, Qt::AlignLeft);
    }
    // Screen order: the month's arrows, its days, then the remove button.
    QWidget::setTabOrder(m_calendar->previousButton(), m_calendar->nextButton());
    // setTabOrder() needs both widgets in one window, so it waits until everything is in the
    // panel.
    QWidget::setTabOrder(m_calendar->nextButton(), m_calendar);
    if (m_remove)
        QWidget::setTabOrder(m_calendar, m_remove);
    return panel;
}

} // namespace vantle
