#pragma once

#include "ColorScheme.h"
#include "InteractiveButton.h"
#include "model/Tag.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace vantle {

// The small cross that removes a tag from a card or file; clicked() is the
// removal. Its look fades with `visibility` (the compact chip cross-fades it
// with the colour dot).
class TagRemoveButton : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kSymbolSize = 8;
    static constexpr int kHitTarget = 28;

    TagRemoveButton(int side, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setVisibility(qreal visibility);
    qreal visibility() const { return m_visibility; }

protected:
    QSize contentSizeHint() const override { return QSize(m_side, m_side); }
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    int m_side;
    QColor m_color;
    qreal m_visibility = 1.0;
};

// One tag as a small chip in the tag's own colour. `micro` is the dense chip
// of card tiles; `compact` the chip of the tag picker and the files screen,
// whose colour dot turns into a remove button while the pointer is over it.
// The chip changes no data: removal is only reported through `onRemove`.
class TagChip : public QWidget {
    Q_OBJECT
public:
    enum class Size : quint8 { micro, compact };

    static constexpr int kDefaultMaxNameLength = 16;
    // The shortest a name gets when chips shorten to fit their row.
    static constexpr int kShortestName = 4;
    static constexpr int kDotSize = 6;
    static constexpr int kSpacing = 4;
    static constexpr int kCompactSlot = 14;
    static constexpr int kMicroButton = 12;
    static constexpr int kCompactMinimumHeight = 24;
    static constexpr qreal kMicroCornerRadius = 4;
    static constexpr qreal kCompactCornerRadius = 6;
    static constexpr qreal kMicroFillOpacity = 0.2;
    static constexpr qreal kMicroTextOpacity = 0.85;
    static constexpr qreal kRemoveIconOpacity = 0.7;

    // `onRemove` empty: the chip has no remove button. `maxNameLength` is the
    // longest name shown whole, in characters (at least 1).
    TagChip(const Tag& tag, Size size, std::function<void()> onRemove = {}, int maxNameLength = kDefaultMaxNameLength,
            QWidget* parent = nullptr);

    const Tag& tag() const { return m_tag; }
    // Shows another tag (or the same tag renamed or recoloured) in place.
    void setTag(const Tag& tag);
    Size chipSize() const { return m_size; }
    // Shortens (or lengthens) the shown name to at most `maxNameLength`.
    void setMaxNameLength(int maxNameLength);
    int maxNameLength() const { return m_maxNameLength; }
    // Gives every chip `longest` letters of its name, then shortens them all
    // together, a letter at a time down to `shortest`, until `fits` holds.
    static void shortenToFit(const QList<TagChip*>& chips, int longest, const std::function<bool()>& fits,
                             int shortest = kShortestName);

    // The name as shown: whole up to `maxNameLength` grapheme clusters,
    // otherwise the first `maxNameLength - 1` and "…".
    static QString displayName(const QString& name, int maxNameLength);
    // The tag's colour from its hex text; black when it holds no number.
    static QColor tagColor(const QString& hex);
    // The tag colour walked to read as text in `scheme`.
    static QColor textColor(const QString& hex, ColorScheme scheme);

    QString shownName() const;
    bool isHovering() const { return m_hovering; }
    // 0 to 1: how far the hover look (fill, remove button) has faded in.
    qreal hoverProgress() const { return m_hoverProgress; }
    // Null when the chip has no remove button.
    TagRemoveButton* removeButton() const { return m_remove; }
    QLabel* nameLabel() const { return m_name; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void hoveringChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    // Fades the hover look in while the pointer is over the chip or the
    // keys have brought the focus to its remove button, out otherwise.
    void showHoverLook();
    void applyHoverProgress(qreal progress);
    void refreshColors();
    void layoutChildren();
    QFont nameFont() const;
    QRectF slotRect() const;

    Tag m_tag;
    Size m_size;
    std::function<void()> m_onRemove;
    int m_maxNameLength;
    bool m_hovering = false;
    qreal m_hoverProgress = 0;
    QVariantAnimation m_hoverAnimation;
    QLabel* m_name = nullptr;
    TagRemoveButton* m_remove = nullptr;
};

// The neutral chip, "+" and a number, that a row of chips shows in place of
// the chips it leaves out.
class OverflowChip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 4;
    static constexpr qreal kWashOpacity = 0.5;

    explicit OverflowChip(int count, QWidget* parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    // "+<count>", without group separators.
    static QString text(int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
};

} // namespace vantle
