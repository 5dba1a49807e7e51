/*
 * Shows the board's decisions as a scrolling list, or a centred message when there are none.
 * refresh() runs once at the end of construction and again on the store's signals: it takes the
 * cards from the store, shows one of the two widgets, updates the model and then lets the delegate
 * drop old heights. An event filter on the list turns keys into taps and keeps m_focusByKeys,
 * which the delegate reads back through a callback. Clicks and keys both end in tap(), which hands
 * the card to the owner's callback.
 */
#include "DecisionsView.h"

#include "DecisionRowDelegate.h"
#include "DecisionsList.h"
#include "DecisionsModel.h"

#include "store/BoardStore.h"
#include "ui/components/Fonts.h"
#include "ui/components/LabelColor.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace vantle {

namespace {

// The narrowest width up to `widest` at which `text` wraps onto no more
// lines than at `widest`: the lines come out even, with no last word alone.
int balancedWidth(const QString& text, const QFont& font, int widest) {
    const QFontMetrics metrics(font);
    const auto lines = [&](int width) {
        // Height over line spacing gives the count of lines; the max keeps a font with zero
        // spacing from dividing by zero.
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() /
               std::max(1, metrics.lineSpacing());
    };
    const int most = lines(widest);
    // Halving works because a narrower width does not need fewer lines. `wide` is kept at a width
    // known to fit, so it is the answer when the two meet. With 380 the first try is 190: if that
    // needs more lines the search goes on from 191, else it ends at 190.
    int narrow = 1, wide = widest;
    while (narrow < wide) {
        const int middle = (narrow + wide) / 2;
        if (lines(middle) > most)
            narrow = middle + 1;
        else
            wide = middle;
    }
    return wide;
}

QLabel* textLabel(int size, QFont::Weight weight, const ThemeColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Fonts::system(size, weight));
    colorLabel(label, color);
    return label;
}

} // namespace

DecisionsView::DecisionsView(BoardStore& store, std::function<void(const Card&)> onCardTap, QWidget* parent)
    : QWidget(parent), m_store(store), m_onCardTap(std::move(onCardTap)) {
    setAccessibleName(QStringLiteral("Decisions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(12);
    empty->addStretch();
    auto* symbol = new QLabel(m_empty);
    ThemeBinding::symbol(symbol, QStringLiteral("checklist"), 30, QFont::Medium, Theme::textSecondary());
    symbol->setAlignment(Qt::AlignCenter);
    auto* title = textLabel(24, QFont::Bold, Theme::textPrimary(), m_empty);
    title->setText(QStringLiteral("Decisions"));
    title->setAlignment(Qt::AlignCenter);
    auto* message = textLabel(14, QFont::Normal, Theme::textSecondary(), m_empty);
    message->setText(QStringLiteral("Decisions captured from Granola meetings will appear here."));
    message->setAlignment(Qt::AlignCenter);
    message->setMaximumWidth(balancedWidth(message->text(), message->font(), 380));
    // A wrapping label placed by alignment gets its narrow hint; between
    // two weak stretches it takes all of its 380 before they grow.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(message, 1000);
    messageRow->addStretch(1);
    empty->addWidget(symbol, 0, Qt::AlignHCenter);
    empty->addWidget(title, 0, Qt::AlignHCenter);
    empty->addLayout(messageRow);
    empty->addStretch();
    layout->addWidget(m_empty);

    m_list = new QListView(this);
    m_list->setAccessibleName(QStringLiteral("Decisions"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are widgetless: drawn only as they come into view, measured once
    // for the scroll bar and measured again only when their words change.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->viewport()->setAutoFillBackground(false);
    m_model = new DecisionsModel(m_list);
    m_list->setModel(m_model);
    m_delegate = new DecisionRowDelegate(m_list, [this](int row) { return m_model->cardAt(row); });
    // Asked when needed rather than copied, so the delegate gets the flag as it stands at that
    // moment.
    m_delegate->focusByKeys = [this] { return m_focusByKeys; };
    m_list->setItemDelegate(m_delegate);
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { tap(index.row()); });
    layout->addWidget(m_list);

    connect(&m_store, &BoardStore::cardsByColumnChanged, this, &DecisionsView::refresh);
    connect(&m_store, &BoardStore::columnsChanged, this, &DecisionsView::refresh);
    // Last, because it uses the model, the delegate and both widgets made above.
    refresh();
}

QList<Card> DecisionsView::rows() const {
    return m_model->decisions();
}

QRect DecisionsView::rowRect(int row) const {
    const QModelIndex index = m_model->index(row);
    const Card* card = m_model->cardAt(row);
    if (!card)
        return {};
    // The item also holds the list's padding and the gap below the row; layout() places the row
    // within the item, so the result is shifted to the item's corner.
    const QRect item = m_list->visualRect(index);
    return DecisionRowDelegate::layout(*card, item.width(), row == 0, row == m_model->rowCount() - 1)
        .row.translated(item.topLeft());
}

void DecisionsView::tap(int row) {
    // The callback gets its own copy: if it changes the board, refresh() may replace the model's
    // cards while it still runs. Row -1, from an invalid index, finds no card and does nothing.
    if (const Card* card = m_model->cardAt(row); card && m_onCardTap)
        m_onCardTap(Card(*card));
}

bool DecisionsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list) {
        if (event->type() == QEvent::FocusIn) {
            // Coming back from another window or a closed popup keeps the earlier answer, so the
            // ring does not appear or vanish by itself. Tab and other reasons count as keys; focus
            // by the mouse does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_focusByKeys = reason != Qt::MouseFocusReason;
            // The keys arrive on a row: the first, unless one is chosen.
            if (!m_list->currentIndex().isValid() && m_model->rowCount() > 0)
                m_list->setCurrentIndex(m_model->index(0));
        } else if (event->type() == QEvent::MouseButtonPress) {
            m_focusByKeys = false;
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad's Enter carries KeypadModifier, so that one is masked out; with Ctrl, Alt
            // or Shift held the key goes on to the list untouched.
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                m_focusByKeys = true;
                m_list->viewport()->update();
                // Return, Enter and Space open the decision the keys are on.
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                    key->key() == Qt::Key_Space) {
                    tap(m_list->currentIndex().row());
                    // Stops here, so the list does not also act on the key; arrows fall through
                    // and move the current row.
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DecisionsView::refresh() {
    const QList<Card> decisions = DecisionsList::decisions(m_store.allCards());
    m_empty->setVisible(decisions.isEmpty());
    m_list->setVisible(!decisions.isEmpty());
    m_model->setDecisions(decisions);
    m_delegate->keepOnly(decisions);
}

void DecisionsView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::appBackground().resolved());
}

} // namespace vantle
