#pragma once

#include "ui/components/ThemeColor.h"

#include <QPainterPath>
#include <QPixmapCache>
#include <QStaticText>
#include <QTextDocument>
#include <QVarLengthArray>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace vantle {

class ThemedLabel;

// A tool call in the transcript, drawn by this one widget: its status
// symbol, its title on one line and the preview of its input on at most two.
// A stream makes and updates thousands of these, so nothing here is a child
// widget or a layout until the person reaches for the preview: a pointer over
// it or the keys on it put a selectable label there, drawn the same.
class ToolCallBlock : public QWidget {
    Q_OBJECT
public:
    explicit ToolCallBlock(QWidget* parent = nullptr);
    ~ToolCallBlock() override;

    // A change repaints this block only, and sizes it anew only when its
    // words change.
    void setCall(const QString& status, const QString& title, const std::optional<QString>& detail);

    QString symbolName() const { return m_symbol; }
    const ThemeColor& symbolColor() const { return m_symbolColor; }
    QString title() const { return m_title; }
    std::optional<QString> detail() const { return m_detail; }
    // The selectable preview, once the person reached for it; null before.
    ThemedLabel* detailLabel() const { return m_detailLabel; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct DetailSize {
        int idealWidth;
        int height;
    };

    int lineHeight() const;
    QRect symbolRect() const;
    QRect detailRect() const;
    // The preview cut to two lines at `width`, laid out as a label lays it out.
    QTextDocument& detailDocument(int width) const;
    // The preview's size at `width`, laid out once per width: in the block's
    // own document when it is to be drawn at that width.
    DetailSize detailSize(int width, bool drawn) const;
    void makeDetailLabel();
    // Draws the block as it looks now but its status symbol; painting shows
    // a picture of it with the symbol over it.
    void draw(QPainter& painter);
    // Lets go of the picture: the block looks different now.
    void dropPicture();
    // A press that came before any hover made the label: the press, and the
    // drag it holds here, go on to the label.
    void forward(QMouseEvent* event);
    void updateAccessibility();

    QString m_symbol;
    ThemeColor m_symbolColor;
    QString m_title;
    std::optional<QString> m_detail;
    ThemedLabel* m_detailLabel = nullptr;
    mutable std::unique_ptr<QTextDocument> m_detailDocument;
    mutable int m_detailWidth = -1;
    mutable QVarLengthArray<std::pair<int, DetailSize>, 4> m_detailSizes;
    // Asked for at every placing; laid out at three widths to find.
    mutable std::optional<QSize> m_sizeHint;
    // The title's first line's width, measured for the hint.
    mutable int m_titleAdvance = 0;
    QStaticText m_titleText;
    int m_titleWidth = -1;
    QPainterPath m_shape;
    QSize m_shapeSize;
    // The block as last drawn but its symbol, in the shared pixmap cache
    // (which may let it go): a stream scrolls the transcript every frame, and
    // each block at the edge is shown again from this instead of being drawn
    // again; its status changes only the symbol painted over it.
    QPixmapCache::Key m_picture;
    QSize m_pictureSize;
    qreal m_pictureScale = 0;
    std::array<QRgb, 4> m_pictureInks{};
    bool m_forwarding = false;
};

} // namespace vantle
