/*
 * Builds the about window's content as one scrolling column laid over a background that the view
 * paints itself. The constructor does nearly all the work: it creates the icon, pill, card, links,
 * chips and credit in order from top to bottom and wires their clicks. A click on the icon goes to
 * the model, whose signals come back to start the spin and the burst. A click on a link goes
 * through the stored open function. The scroll area and its content stay unfilled, so the colours
 * and glows from paintEvent show behind the moving column. Text sizes are measured and painted in
 * separate methods, which must use the same fonts and gaps.
 */
#include "AboutView.h"

#include "AppBundleInfo.h"
#include "ProfileWidgets.h"

#include "platform/ServiceConfig.h"
#include "ui/agents/ThemedLabel.h"
#include "ui/components/AccessibleRole.h"
#include "ui/components/ApplicationStyle.h"
#include "ui/components/Appearance.h"
#include "ui/components/ContinuousShape.h"
#include "ui/components/Fonts.h"
#include "ui/components/InteractiveButton.h"
#include "ui/components/Theme.h"
#include "ui/components/VantleGlyphMark.h"
#include "ui/effects/Blur.h"
#include "ui/effects/ParticleSpray.h"
#include "ui/effects/ReduceMotion.h"
#include "ui/effects/SpinEffect.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantle {

namespace {

constexpr int kColumnMargin = 32;
constexpr int kSectionSpacing = 24;
constexpr int kHeroSpacing = 12;
// Between the card's header and its rows, and between rows.
constexpr int kInsideRowSpacing = 8;

// The icon: the image at 96 by 96 with a soft shadow; a click is one tap.
class AboutIcon : public QWidget {
public:
    // The callback may be empty: the release handler tests it before the call.
    AboutIcon(const QPixmap& image, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_image(image), m_onTap(std::move(onTap)) {
        setFixedSize(96, 96);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("vantle"));
    }

protected:
    // The image is scaled to fill the whole widget whatever its own size, so one that is not
    // square would be stretched.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_image);
    }
    // The tap counts on release, with the left button and the pointer still over the icon, so a
    // press that is dragged off before release does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QPixmap m_image;
    std::function<void()> m_onTap;
};

// "v0.1.0 · build 20261214" in a capsule, tilted by -2°.
class VersionPill : public QWidget {
public:
    explicit VersionPill(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Both texts come from one reading taken at construction and do not change afterwards. A
        // missing value arrives as "?", so the pill can read "v?" or "build ?".
        const std::optional<QVariantMap> info = AppBundleInfo::current();
        m_version = QStringLiteral("v") + AboutModel::appVersion(info);
        m_build = QStringLiteral("build ") + AboutModel::buildNumber(info);
        setAccessibleName(m_version + QStringLiteral(" \u00b7 ") + m_build);
    }
    // Adds up the parts in the order paintEvent places them, then 12 at each end and 6 above and
    // below. With texts 40, 4 and 90 wide the sum is 40 + 6 + 4 + 6 + 90 = 146, and the pill is
    // 170 wide. A changed gap or font here must be changed in paintEvent too.
    QSize pillSize() const {
        const QFontMetrics bold(Fonts::system(13, QFont::Bold));
        const QFontMetrics regular(Fonts::system(13));
        const int width = bold.horizontalAdvance(m_version) + 6 + regular.horizontalAdvance(QStringLiteral("\u00b7")) + 6 +
                          regular.horizontalAdvance(m_build);
        return {width + 24, bold.height() + 12};
    }
    // The tilt moves the pill's ends up and down, so the widget keeps 4 spare pixels on each side.
    // For a pill 170 wide the ends shift by about 85 × sin 2°, which is 3 pixels; without the
    // margin they would be cut off.
    QSize sizeHint() const override { return pillSize() + QSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the origin moved to the middle, the rotation turns the pill about its own centre,
        // and the rectangle below is laid out around zero.
        painter.translate(rect().center());
        painter.rotate(-2);
        const QSize size = pillSize();
        const QRectF pill(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height());
        const qreal radius = pill.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surfaceRaised().resolved());
        painter.drawPath(ContinuousShape::roundedRect(pill, radius));
        QColor stroke = Theme::ink().resolved();
        stroke.setAlphaF(0.08f);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        // A pen draws half its width on either side of the path. Moving the path in by 0.5 keeps
        // the 1 pixel outline inside the filled shape, and the radius shrinks by the same amount
        // so that the curves stay parallel.
        painter.drawPath(ContinuousShape::roundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        // From here x repeats the sum in pillSize. With the widths 40, 4 and 90 the texts start
        // 12, 58 and 68 from the left edge, and the build text ends 12 before the right edge.
        qreal x = pill.left() + 12;
        const QFont bold = Fonts::system(13, QFont::Bold);
        const QFont regular = Fonts::system(13);
        painter.setFont(bold);
        painter.setPen(Theme::textPrimary().resolved());
        const int wVersion = QFontMetrics(bold).horizontalAdvance(m_version);
        painter.drawText(QRectF(x, pill.top(), wVersion + 1, pill.height()), Qt::AlignVCenter, m_version);
        x += wVersion + 6;
        painter.setFont(regular);
        painter.setPen(Theme::textSecondary().resolved());
        const int wDot = QFontMetrics(regular).horizontalAdvance(QStringLiteral("\u00b7"));
        painter.drawText(QRectF(x, pill.top(), wDot + 1, pill.height()), Qt::AlignVCenter, QStringLiteral("\u00b7"));
        x += wDot + 6;
        // The last text gets all the room up to the pill's right edge, padding included, so it
        // needs no measuring here.
        painter.drawText(QRectF(x, pill.top(), pill.right() - x, pill.height()), Qt::AlignVCenter, m_build);
    }

private:
    QString m_version;
    QString m_build;
};

struct InsideRow {
    const char* title;
    const char* detail;
};
// The height of the card is worked out for exactly four rows in contentHeight, so a row added or
// removed here needs that number changed as well.
constexpr InsideRow kInsideRows[] = {
    {"Local-first SQLite + markdown", "Your board lives on your computer"},
    {"Local MCP server", "Claude Code talks to your board"},
    {"Granola integration", "Meeting notes become tasks"},
    {"Snippet capture", "Ctrl+Alt+S saves selected text anywhere"},
};

// "WHAT'S INSIDE": a raised card with a hard offset shadow, tilted -0.5°.
class InsideCard : public QWidget {
public:
    // The card's words are painted and not held by child widgets, so a screen reader gets them
    // from here: one line for each row, such as "Local MCP server: Claude Code talks to your
    // board".
    explicit InsideCard(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QStringList lines;
        for (const InsideRow& row : kInsideRows)
            lines << QString::fromUtf8(row.title) + QStringLiteral(": ") + QString::fromUtf8(row.detail);
        setAccessibleName(QStringLiteral("What's inside"));
        setAccessibleDescription(lines.join(u'\n'));
    }
    // The 8 extra pixels hold what reaches past the card: it starts 2 down, its shadow falls 3
    // lower, and the rest is for the tilt. A card 390 wide moves by about 195 × sin 0.5°, or 1.7
    // pixels, at its ends.
    QSize sizeHint() const override { return {380, contentHeight() + 8}; }

protected:
    // Must add up to the same steps that paintEvent takes down the card. With a header 14 high and
    // rows of 16 + 1 + 14 = 31, the sum is 16 + 14 + 4 × (8 + 31) + 16 = 202.
    static int contentHeight() {
        const int header = QFontMetrics(headerFont()).height();
        const int row = QFontMetrics(Fonts::system(13, QFont::DemiBold)).height() + 1 +
                        QFontMetrics(Fonts::system(11)).height();
        return 16 + header + 4 * (kInsideRowSpacing + row) + 16;
    }
    // Shared by the measuring and the painting, so the header's height is the same in both.
    static QFont headerFont() {
        QFont font = Fonts::system(11, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        return font;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 6 pixels taken off the width leave room at the right for the offset shadow: the card
        // ends 5 before the widget's edge and the shadow 2 before it.
        const QRectF card(1, 2, width() - 6, contentHeight());
        // Moving to the centre, turning and moving back tilts the card about its own middle, while
        // everything below can still use the widget's plain coordinates.
        painter.translate(card.center());
        painter.rotate(-0.5);
        painter.translate(-card.center());
        QColor ink = Theme::ink().resolved();
        ink.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // The shadow has to be painted before the card, which then covers all of it but a strip
        // along the right and bottom edges.
        painter.drawPath(ContinuousShape::roundedRect(card.translated(3, 3), 22));
        painter.setBrush(Theme::surfaceRaised().resolved());
        painter.drawPath(ContinuousShape::roundedRect(card, 22));
        painter.setPen(QPen(ink, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide, so the path moves in by 1 and the radius drops from 22 to 21 to keep
        // the border within the card.
        painter.drawPath(ContinuousShape::roundedRect(card.adjusted(1, 1, -1, -1), 21));

        qreal y = card.top() + 16;
        const qreal left = card.left() + 16;
        const int headerHeight = QFontMetrics(headerFont()).height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentLime().resolved());
        painter.drawEllipse(QRectF(left, y + (headerHeight - 8) / 2.0, 8, 8));
        painter.setFont(headerFont());
        painter.setPen(Theme::textSecondary().resolved());
        // The 48 is the 16 inset on the left, the 16 from the dot's left edge to the text, and the
        // 16 inset on the right.
        painter.drawText(QRectF(left + 16, y, card.width() - 48, headerHeight), Qt::AlignVCenter,
                         QStringLiteral("WHAT'S INSIDE"));
        y += headerHeight;
        const QFont titleFont = Fonts::system(13, QFont::DemiBold);
        const QFont detailFont = Fonts::system(11);
        const QFontMetrics titleMetrics(titleFont);
        QColor dot = Theme::ink().resolved();
        dot.setAlphaF(0.85f);
        for (const InsideRow& row : kInsideRows) {
            y += kInsideRowSpacing;
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            // The dot stands 2 pixels above the title's baseline. With an ascent of 13 it reaches
            // from 7 to 11 below the top of the row.
            painter.drawEllipse(QRectF(left, y + titleMetrics.ascent() - 4 - 2, 4, 4));
            painter.setFont(titleFont);
            painter.setPen(Theme::textPrimary().resolved());
            painter.drawText(QRectF(left + 12, y, card.width() - 44, titleMetrics.height()), Qt::AlignVCenter,
                             QString::fromUtf8(row.title));
            y += titleMetrics.height() + 1;
            painter.setFont(detailFont);
            painter.setPen(Theme::textSecondary().resolved());
            const int detailHeight = QFontMetrics(detailFont).height();
            painter.drawText(QRectF(left + 12, y, card.width() - 44, detailHeight), Qt::AlignVCenter,
                             QString::fromUtf8(row.detail));
            y += detailHeight;
        }
    }
};

// A link: its label on a capsule with a faint outline.
class LinkButton : public InteractiveButton {
public:
    LinkButton(const QString& label, QWidget* parent) : InteractiveButton(ButtonStyle::interactivePlain(), parent) {
        setText(label);
        // "Source ↗" is read as "Source": the arrow only marks a page
        // outside the program.
        setAccessibleName(QString(label).remove(QChar(0x2197)).trimmed());
    }

protected:
    // Leaves 12 at each side of the label and 8 above and below it. The font must stay the one
    // that paintContent sets, or the label would no longer match the capsule.
    QSize contentSizeHint() const override {
        const QFontMetrics metrics(Fonts::system(13, QFont::DemiBold));
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 16};
    }
    void paintContent(QPainter& painter, const QRectF& rect) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = rect.height() / 2;
        QColor fill = Theme::surfaceRaised().resolved();
        // The theme colour's own alpha is multiplied, not replaced, so a colour that is already
        // translucent stays so.
        fill.setAlphaF(fill.alphaF() * 0.92f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(ContinuousShape::roundedRect(rect, radius));
        QColor stroke = Theme::ink().resolved();
        stroke.setAlphaF(0.08f);
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousShape::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
        painter.setFont(Fonts::system(13, QFont::DemiBold));
        painter.setPen(Theme::textPrimary().resolved());
        painter.drawText(rect, Qt::AlignCenter, text());
    }
};

// The tagline on a lime highlighter strip.
QWidget* tagline(QWidget* parent) {
    auto* strip = new BadgeLabel(QStringLiteral("Tasks, notes, and decisions on a board you own."),
                                 Fonts::system(14, QFont::Medium), Theme::onAccent(), Theme::accentLime(),
                                 QMargins(8, 4, 8, 4), 0, parent);
    // The holder takes the full width of the column, while the strip inside keeps its own width
    // and stays centred. It also carries the 4 pixels of extra space above the strip.
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(strip, 0, Qt::AlignHCenter);
    return holder;
}

// Paints a plain square and blurs it. The transparent margin on every side gives the blur room to
// fade out, as the glow would otherwise end in a hard edge. With a margin of 100 a side of 220
// needs an image of 420, so callers must place it by its real size.
QImage glow(const QColor& color, int side) {
    const int margin = Blur::extent(80);
    QImage image(side + 2 * margin, side + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the painting is finished before
    // the blur reads the image.
    QPainter(&image).fillRect(QRect(margin, margin, side, side), color);
    return Blur::gaussianFast(image, 80);
}

} // namespace

// The scroll area is created in the initializer list because resizeEvent uses it without a check,
// and the body starts by setting the size. The model and the scroll area are children of the view
// and are deleted with it.
AboutView::AboutView(std::optional<QPixmap> icon, std::function<void(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent), m_model(new AboutModel(this)), m_openUrl(std::move(openUrl)), m_scroll(new QScrollArea(this)) {
    setFixedSize(kWidth, kHeight);
    setObjectName(QStringLiteral("about"));
    // After this the function is set in every case, so the link handlers call it without testing
    // it.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    m_scroll->setObjectName(QStringLiteral("aboutScroll"));
    m_scroll->setAccessibleName(QStringLiteral("About vantle"));
    AccessibleRole::set(m_scroll, QAccessible::Pane);
    // A stop that draws nothing and never lets Tab go on to the links.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setGeometry(rect());
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and takes at least the height it needs, so the
    // column scrolls only up and down.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Nothing else tells that the credit lies below the window's edge.
    ApplicationStyle::keepScrollBarsShown(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Created without a parent, as setWidget below hands it to the scroll area, which then owns
    // it.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // Taller than the fixed window: the column scrolls under the glows.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
    column->setSpacing(kSectionSpacing);

    // The hero.
    auto* hero = new QVBoxLayout;
    hero->setSpacing(kHeroSpacing);
    const QPixmap image = icon ? *icon : applicationIcon();
    // With a null image the whole block is skipped, and m_icon, m_spin and m_spray stay null. Code
    // that uses their accessors has to expect that.
    if (!image.isNull()) {
        // A widget can hold only one graphics effect, and setting a second deletes the first. The
        // shadow therefore sits on this frame and the spin on the icon within it.
        auto* frame = new QWidget(content);
        frame->setFixedSize(96, 96);
        // The soft shadow under the icon turns with it; it falls on the
        // column around the frame.
        auto* shadow = new QGraphicsDropShadowEffect(frame);
        shadow->setColor(QColor(0, 0, 0, qRound(0.08 * 255)));
        shadow->setBlurRadius(16);
        shadow->setOffset(0, 4);
        frame->setGraphicsEffect(shadow);
        // The reduce-motion setting is read at each click, so a change made while the window is
        // open counts from the next tap.
        auto* iconWidget = new AboutIcon(image, [this] { m_model->handleIconTap(ReduceMotion::shared().isOn()); },
                                         frame);
        m_spin = new SpinEffect(QPointF(0.5, 0.5), iconWidget);
        iconWidget->setGraphicsEffect(m_spin);
        // The burst lies over the frame, outside the turning icon, so the
        // particles do not turn with it.
        m_spray = new ParticleSpray(frame);
        connect(m_model, &AboutModel::spin, m_spin, &SpinEffect::kick);
        // The accent's deep text green, in both appearances: the deep lime
        // is lost on the lime icon, and this green reads on the icon and on
        // both backgrounds around it.
        connect(m_model, &AboutModel::spray, m_spray, [this] {
            m_spray->fire(QPointF(0.5, 0.4), {Theme::accentText().resolved(ColorScheme::light)});
        });
        m_icon = iconWidget;
        hero->addWidget(frame, 0, Qt::AlignHCenter);
    }
    QFont nameFont = Fonts::system(36, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    auto* name = new ThemedLabel(QStringLiteral("vantle"), nameFont, Theme::textPrimary(), content);
    name->setAlignment(Qt::AlignHCenter);
    hero->addWidget(name);
    // The alignment keeps the pill at its size hint; without it the layout would give the item the
    // column's full width.
    hero->addWidget(new VersionPill(content), 0, Qt::AlignHCenter);
    hero->addWidget(tagline(content));
    column->addLayout(hero);

    column->addWidget(new InsideCard(content));

    auto* linksRow = new QHBoxLayout;
    linksRow->setSpacing(8);
    linksRow->addStretch(1);
    // The addresses are read once, while the view is built; a later change in the configuration
    // does not reach these buttons.
    for (const Link& link : links()) {
        auto* button = new LinkButton(link.label, content);
        // Always in the primary style; a link without a configured address
        // opens nothing, as the desktop's open action would with none.
        connect(button, &QAbstractButton::clicked, this, [this, url = link.url] {
            if (url.isValid())
                m_openUrl(url);
        });
        m_links << button;
        linksRow->addWidget(button);
    }
    linksRow->addStretch(1);
    column->addLayout(linksRow);

    auto* builtWith = new QVBoxLayout;
    builtWith->setSpacing(8);
    QFont headingFont = Fonts::system(11, QFont::Bold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    builtWith->addWidget(new ThemedLabel(QStringLiteral("BUILT WITH"), headingFont, Theme::textSecondary(), content));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const QString& chip : {QStringLiteral("OpenSSL Ed25519"), QStringLiteral("SQLite"), QStringLiteral("xcb")})
        chips->addWidget(new BadgeLabel(chip, Fonts::system(11, QFont::Medium), Theme::textSecondary(),
                                        Theme::subtleSurface(), QMargins(10, 4, 10, 4), -1, content));
    chips->addStretch(1);
    builtWith->addLayout(chips);
    column->addLayout(builtWith);

    auto* credit = new ThemedLabel(QStringLiteral("Made by the vantle team, at home on Linux."),
                                   Fonts::system(11), Theme::textSecondary(), content);
    credit->setContentsMargins(0, 8, 0, 0);
    credit->setAlignment(Qt::AlignHCenter);
    column->addWidget(credit);
    // Takes up any height left over, so the sections keep their spacing and stay at the top.
    column->addStretch(1);
    // The layout is already in place, as setWidget expects. The call also turns the background
    // filling back on, so the line after it has to stay after it.
    m_scroll->setWidget(content);
    // The scroll area fills what it holds; the glows must show through.
    content->setAutoFillBackground(false);
}

QList<AboutView::Link> AboutView::links() {
    // The hosted service's site and the source repository's page; without a
    // configured address a link has nowhere to go (an invalid address).
    QString site = ServiceConfig::serviceUrl();
    // Every path below begins with a slash, so those at the end of the site are cut first:
    // "site//" becomes "site", and the privacy link "site/privacy". A value made of slashes alone
    // ends up empty and counts as not configured.
    while (site.endsWith(u'/'))
        site.chop(1);
    auto at = [&site](const QString& path) { return site.isEmpty() ? QUrl() : QUrl(site + path); };
    const QString source = ServiceConfig::sourceUrl();
    return {{QStringLiteral("Website"), at(QStringLiteral("/"))},
            {QStringLiteral("Privacy"), at(QStringLiteral("/privacy"))},
            {QStringLiteral("Download"), at(QStringLiteral("/download"))},
            {QStringLiteral("Source \u2197"), source.isEmpty() ? QUrl() : QUrl(source)}};
}

QPixmap AboutView::applicationIcon() {
    const QIcon windowIcon = QApplication::windowIcon();
    if (!windowIcon.isNull())
        return windowIcon.pixmap(96, 96);
    // At a ratio of 2 the 192 pixels are addressed as 96 by 96, which keeps the drawing sharp on
    // dense screens. The numbers below are in those units: 4 + 88 + 4 and 22 + 52 + 22 both make
    // 96.
    QPixmap pixmap(192, 192);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentLime().resolved());
    painter.drawPath(ContinuousShape::roundedRect(QRectF(4, 4, 88, 88), 22));
    VantleGlyphMark::paintGlyph(painter, QRectF(22, 22, 52, 52), Theme::onAccent().resolved());
    return pixmap;
}

// Asked again at each paint, so a repaint after a change of appearance uses the new pair.
// paintEvent unpacks the values by position, so their order matters.
std::pair<qreal, qreal> AboutView::glowOpacities() {
    return Appearance::shared().scheme() == ColorScheme::dark ? std::pair{0.10, 0.08} : std::pair{0.40, 0.32};
}

// Each side is limited on its own: a room of 800 by 500 gives 460 by 500. The limits are the
// constants and not the current size, so a later call with more room lets the view grow back. A
// room with a zero or negative side is ignored.
void AboutView::fitInto(const QSize& room) {
    const QSize fitted(std::min(kWidth, room.width()), std::min(kHeight, room.height()));
    if (fitted.isValid() && !fitted.isEmpty() && fitted != size())
        setFixedSize(fitted);
}

// The scroll area is in no layout, so it has to be fitted to the view by hand after each change of
// size.
void AboutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_scroll->setGeometry(rect());
}

// Runs beneath the child widgets, so the glows stay in place while the column scrolls over them.
// Both are blurred anew at each paint.
void AboutView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::heroBackground().resolved());
    const auto [lime, peach] = glowOpacities();
    const QPointF centre = QRectF(rect()).center();
    auto draw = [&](const ThemeColor& color, qreal opacity, int side, QPointF offset) {
        QColor tint = color.resolved();
        tint.setAlphaF(float(opacity));
        const QImage image = glow(tint, side);
        // Half of the image's real size is taken off, blur margin included, so the glow's middle
        // falls exactly on the wanted point.
        painter.drawImage(QPointF(centre + offset - QPointF(image.width() / 2.0, image.height() / 2.0)), image);
    };
    // Offsets count from the centre of the view. At 460 by 620 the centre is (230, 310), which
    // puts the lime glow at (70, 70) and the peach one at (390, 50). In a shorter window both move
    // up with the centre.
    draw(Theme::accentLime(), lime, 220, QPointF(-160, -240));
    draw(Theme::peach(), peach, 200, QPointF(160, -260));
}

} // namespace vantle
