#pragma once

#include "BoolBinding.h"
#include "InteractiveButton.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace vantle {

class Popover;

// The pill that shows a property's value (a due date, tags) and opens a
// popover below itself with the control that changes it. Whether the
// popover is open lives in a BoolBinding: the button's own, or the caller's
// when it hands one over, so the caller can open or close it too.
// A click gives the pill the keys (without a ring: they came by the
// pointer), so that its popover, as it closes, hands them back to it, where
// a person expects them, and not to the panel around it; when a key closed
// the popover, the person is using keys and the ring shows.
class PropertyButton : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kHorizontalInset = 8;
    static constexpr int kVerticalInset = 4;
    static constexpr int kMinimumHeight = 24;
    static constexpr int kSpacing = 4;
    static constexpr qreal kCornerRadius = 6;
    static constexpr int kFontSize = 13;

    // `label` is shown inside the pill (the button takes it over);
    // `makePopover` makes the popover's content each time it opens.
    PropertyButton(QWidget* label, std::function<QWidget*()> makePopover, QWidget* parent = nullptr);

    // The caller's own flag, or nullptr to go back to the button's.
    void setPresentationBinding(BoolBinding* binding);
    BoolBinding* presentation() const;

    // The accessibility label; none gives "Open property selector".
    void setAccessibilityText(const std::optional<QString>& text);
    // The label's content changed size (a text, a child shown or hidden):
    // the button and its layouts take the new size at once.
    void labelChanged();
    static QString accessibleNameFor(const std::optional<QString>& text);

    // The open popover, if any.
    Popover* popover() const { return m_popover; }

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    void presentationChanged(bool presented);

    std::function<QWidget*()> m_makePopover;
    BoolBinding m_localPresented;
    QPointer<BoolBinding> m_externalPresented;
    QPointer<Popover> m_popover;
    QWidget* m_pill;
    QWidget* m_label;
};

} // namespace vantle
