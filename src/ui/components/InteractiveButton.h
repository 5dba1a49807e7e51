#pragma once

#include "ButtonStyle.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QVariantAnimation>

namespace vantle {

class FocusRingHalo;
class PressFeedbackEffect;

// The base of every button: draws the chrome of its ButtonStyle (fill, hover
// layer, border), tracks hover, shows the pointing hand, and gives the
// style's press and disabled feedback. Subclasses paint their label in
// paintContent(), or hand a content widget to setContentWidget().
class InteractiveButton : public QAbstractButton {
    Q_OBJECT
public:
    // The focus came by the keyboard (Tab, a shortcut), not by a click or
    // the window's activation.
    bool hasKeyboardFocus() const { return hasFocus() && m_keyboardFocus; }
    // The person is using keys: with the focus here, its ring shows (keys
    // given back here by a popup that a key closed).
    void showKeyboardFocus();
    explicit InteractiveButton(const ButtonStyle& style = ButtonStyle::interactivePlain(),
                               QWidget* parent = nullptr);

    const ButtonStyle& buttonStyle() const { return m_style; }
    void setButtonStyle(const ButtonStyle& style);

    bool isHovered() const { return m_hovered; }

    // The label, shown exactly as given. Labels carry agents' options, folder
    // names and texts such as "Data & Sync": an "&" is kept as a character
    // and never makes an Alt mnemonic. These hide QAbstractButton's pair,
    // which holds the text with every "&" doubled (and reads it to screen
    // readers undoubled). A text set through QAbstractButton is doubled
    // too, before it can act as a mnemonic.
    void setText(const QString& text);
    QString text() const;

    // A square area of at least `minSize` points that takes clicks, with the
    // button's own look centred in it.
    void setHitTargetMinimum(int minSize);
    int hitTargetMinimum() const { return m_hitTargetMinimum; }

    // Makes the button a pull-down: a click or Space opens `menu` below it
    // instead of clicking. The button does not own the menu.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return m_menu; }

    // The press and disabled feedback as it stands now.
    qreal currentScale() const;
    qreal currentOpacity() const;
    // 0 released, 1 held down (a spring may pass either end meanwhile).
    qreal pressProgress() const { return m_pressProgress; }
    // 0 not hovered, 1 hovered (fades for the themed styles).
    qreal hoverProgress() const { return m_hoverProgress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void hoveredChanged(bool hovered);

protected:
    // The size of the label without padding. The widget's contents margins
    // are the caller's own space around the label, inside the chrome.
    virtual QSize contentSizeHint() const;
    // Paints the label into `rect` (the chrome less the padding). The press
    // scale and the opacity are applied around it.
    virtual void paintContent(QPainter& painter, const QRectF& rect);

    // The child widget shown as the label, laid out in the content rectangle;
    // the press and disabled feedback then cover it too.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }

    QSize naturalSize() const;
    QRectF chromeRect() const;
    QRectF contentRect() const;
    QColor labelColor(const ThemeColor& fallback) const;

    bool event(QEvent* event) override;
    // Where the keyboard focus ring goes: the button's bounds, rounded. A
    // label that reaches the edges (a small text button) gets the ring
    // outside the button instead, so that it never crosses the letters.
    virtual QRectF focusRingOutline() const;
    virtual qreal focusRingRadius() const;
    bool ringGoesOutside() const;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool adoptBaseText() const;
    QString m_label;
    QString m_doubledLabel;
    bool m_keyboardFocus = false;
    QPointer<FocusRingHalo> m_halo;
    void paintButton(QPainter& painter);
    void setHovered(bool hovered);
    void animatePress(bool down);
    void refreshFeedback();
    void layoutContent();
    void openMenu();
    void refreshHalo();

    ButtonStyle m_style;
    bool m_hovered = false;
    int m_hitTargetMinimum = 0;
    qreal m_pressProgress = 0;
    qreal m_hoverProgress = 0;
    QVariantAnimation m_pressAnimation;
    QVariantAnimation m_hoverAnimation;
    QPointer<QMenu> m_menu;
    QWidget* m_content = nullptr;
    PressFeedbackEffect* m_effect = nullptr;
};

} // namespace vantle
