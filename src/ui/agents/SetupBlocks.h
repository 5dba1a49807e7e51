#pragma once

#include "ui/components/InteractiveButton.h"
#include "ui/components/ThemeColor.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace vantle {

class BoolBinding;
class RoundedPanel;
class ThemedLabel;
class VantleSpinner;

// The small pieces the set-up screens (AI tools, Claude chat, Granola) share.

// The colour of a status header's status line, and whether it spins.
enum class SetupStatusTone { neutral, warning, success, checking };

ThemeColor setupToneColor(SetupStatusTone tone);

// The ink of a copy block's command and copy icon, on its near-black fill.
ThemeColor commandInk();

// The card under a service screen: a shield and the sentence that
// credentials stay on this computer.
QWidget* setupPrivacyNote(QWidget* parent = nullptr);

// A screen's title (24 bold) over its subtitle (14, secondary) in a column
// with spacing 8; null subtitle for none.
QVBoxLayout* setupHeader(const QString& title, const QString& subtitle, QWidget* parent);

// A raised card (radius 14, 1 pt wash border, padded 16) whose content is a
// column of `spacing`; returns the card, with its column in `content`.
RoundedPanel* setupCard(int spacing, QVBoxLayout** content, QWidget* parent);

// A title over a status line coloured by tone, and a small spinner at the
// trailing edge while checking.
class SetupStatusHeader : public QWidget {
    Q_OBJECT
public:
    SetupStatusHeader(const QString& title, const QString& status, SetupStatusTone tone, QWidget* parent = nullptr);

    void setStatus(const QString& status, SetupStatusTone tone);
    SetupStatusTone tone() const { return m_tone; }
    ThemedLabel* statusLabel() const { return m_status; }
    VantleSpinner* spinner() const { return m_spinner; }

private:
    ThemedLabel* m_status;
    VantleSpinner* m_spinner;
    SetupStatusTone m_tone;
};

// A text button in the theme's link colour (13 semibold), with an optional
// trailing symbol, as the set-up screens' links to elsewhere.
class SetupLinkButton : public InteractiveButton {
    Q_OBJECT
public:
    SetupLinkButton(const QString& text, const QString& trailingSymbol = {}, QWidget* parent = nullptr);

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    QString m_text;
    QString m_symbol;
};

// A numbered step: the number in a dark circle, then the step's text over an
// optional accessory (owned by the row).
class SetupStepRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBadgeSide = 22;

    SetupStepRow(int number, const QString& text, QWidget* accessory = nullptr, QWidget* parent = nullptr);

    QWidget* numberBadge() const { return m_badge; }
    ThemedLabel* textLabel() const { return m_text; }

private:
    QWidget* m_badge;
    ThemedLabel* m_text;
};

// Copies `text` (whole) to the clipboard as plain text and sets `copied`;
// 2 s later `copied` goes back to false. A second copy meanwhile starts a
// second reset; nothing cancels either.
void copyCommand(const QString& text, BoolBinding* copied);

// The copy icon of a command block: a document pair, or a green check 1.2
// times as large while copied. Announced as "Copy" or "Copied".
class CopyIconButton : public InteractiveButton {
    Q_OBJECT
public:
    static constexpr int kHitTarget = 28;
    static constexpr qreal kCopiedScale = 1.2;

    explicit CopyIconButton(BoolBinding* copied, QWidget* parent = nullptr);

    bool showsCopied() const { return m_copied; }
    // 0 showing the copy symbol, 1 the check at its full size.
    qreal copiedProgress() const { return m_progress; }

protected:
    QSize contentSizeHint() const override;
    void paintContent(QPainter& painter, const QRectF& rect) override;

private:
    void follow(bool copied);

    bool m_copied = false;
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};

// A command line on a dark block with a copy button: one line cut at its
// end, or, when the command has line feeds, up to three lines, each on a row
// of its own and cut at its end where it is wider than the block; the
// clipboard, the tooltip and screen readers always get the whole command.
class CopyableCommandBlock : public QWidget {
    Q_OBJECT
public:
    CopyableCommandBlock(const QString& command, BoolBinding* copied, QWidget* parent = nullptr);

    QString command() const { return m_command; }
    void setCommand(const QString& command);
    ThemedLabel* commandLabel() const { return m_label; }
    CopyIconButton* copyButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_command;
    QPointer<BoolBinding> m_copied;
    ThemedLabel* m_label;
    CopyIconButton* m_button;
};

} // namespace vantle
