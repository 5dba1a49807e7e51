#pragma once

#include "MonthCalendarModel.h"

#include "ui/components/BoolBinding.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/StyledButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;

namespace vantle {

class BoardIconButton;
class PropertyButton;
class StyledButton;

// One day of the month calendar: its number, filled when selected, ringed
// when it is today, with a hover wash.
class DayCellButton : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    DayCellButton(QDate day, bool selected, bool today, QWidget* parent = nullptr);
    QDate day() const { return m_day; }
    bool isSelectedDay() const { return m_selected; }
    bool isToday() const { return m_today; }
    // The day the calendar's keys are on, ringed while the calendar has the
    // keyboard.
    void setKeyboardDay(bool keyboard, bool ringed);
    bool isKeyboardDay() const { return m_keyboard; }

protected:
    QSize contentSizeHint() const override { return QSize(10, kHeight); }
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    QDate m_day;
    bool m_selected;
    bool m_today;
    bool m_keyboard = false;
    bool m_ringed = false;
};

// The month calendar of the due-date popover: title, month buttons, the
// weekday row and the day grid. It takes the keyboard when shown: the arrows
// move the day, Page Up and Page Down the month, Return picks; Escape goes
// on to the popover, which closes.
class MonthCalendarView : public QWidget {
    Q_OBJECT
public:
    MonthCalendarView(MonthCalendarModel model, std::function<void(QDate)> onPick, QWidget* parent = nullptr);
    const MonthCalendarModel& model() const { return m_model; }
    QLabel* titleLabel() const { return m_title; }
    BoardIconButton* previousButton() const { return m_previous; }
    BoardIconButton* nextButton() const { return m_next; }
    QList<QLabel*> weekdayLabels() const { return m_weekdays; }
    // The day cells in grid order (blanks are not cells).
    QList<DayCellButton*> dayCells() const { return m_cells; }
    DayCellButton* cellFor(QDate day) const;
    // Whether the keys' day shows its ring while the calendar has the
    // keyboard: not when a click opened it (the ring would read as a choice
    // and hide today's mark) until a key moves the day.
    void setRingShown(bool shown);
    bool ringShown() const { return m_ringShown; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void rebuildGrid();
    void markKeyboardDay();

    MonthCalendarModel m_model;
    std::function<void(QDate)> m_onPick;
    QLabel* m_title = nullptr;
    QPointer<DayCellButton> m_announced; // the day a screen reader last heard of
    BoardIconButton* m_previous = nullptr;
    BoardIconButton* m_next = nullptr;
    QList<QLabel*> m_weekdays;
    QGridLayout* m_grid = nullptr;
    QList<QWidget*> m_gridWidgets;
    QList<DayCellButton*> m_cells;
    bool m_ringShown = true;
};

// The inspector header's due date: a pill with the date (or "Set due date")
// that opens a month calendar and "Remove due date". It only reports the
// picked day ("yyyy-MM-dd") or the removal; the owner stores it.
class DueDateButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 272;

    explicit DueDateButton(std::function<void(std::optional<QString>)> onPick, QWidget* parent = nullptr);

    const std::optional<QString>& dueDate() const { return m_dueDate; }
    void setDueDate(const std::optional<QString>& dueDate);
    // Opens the calendar (Ctrl+D); already open, it stays open.
    void openPicker();
    BoolBinding& presented() { return m_presented; }

    PropertyButton* button() const { return m_button; }
    QLabel* textLabel() const { return m_text; }
    // While the popover is open.
    MonthCalendarView* calendar() const { return m_calendar; }
    StyledButton* removeButton() const { return m_remove; }

protected:
    void showEvent(QShowEvent* event) override;
    // Delete and Backspace in the calendar clear the date.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makePanel();
    void refreshLabel();
    void pick(const std::optional<QString>& text);

    std::function<void(std::optional<QString>)> m_onPick;
    std::optional<QString> m_dueDate;
    BoolBinding m_presented;
    PropertyButton* m_button = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPointer<MonthCalendarView> m_calendar;
    QPointer<StyledButton> m_remove;
    // The pill was last clicked, not pressed by keys (Ctrl+D counts as keys).
    bool m_clicked = false;
};

} // namespace vantle
