/*
 * Builds a centred column that explains the expired login, and wires its three buttons. The copy
 * button puts RunPanelModel::loginCommand on the clipboard, and the terminal button starts
 * whatever terminalProgram() resolves. The retry button only forwards its click as retryRequested,
 * so the receiver of that signal decides what a retry does. The view itself does not check whether
 * the sign-in worked.
 */
#include "AuthRecoveryView.h"

#include "RoundedPanel.h"
#include "RunPanelModel.h"
#include "SymbolView.h"
#include "ThemedLabel.h"
#include "platform/AppPaths.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vantle {

AuthRecoveryView::AuthRecoveryView(const QString& detail, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // This stretch and the equal one at the end of the column share the spare height, which keeps
    // the content vertically centred.
    column->addStretch(1);

    column->addWidget(
        new SymbolView(QStringLiteral("person.badge.key"), 40, QFont::Light, Theme::textSecondary(), this), 0,
        Qt::AlignHCenter);

    auto* heading = new ThemedLabel(QStringLiteral("Claude Code needs you to sign in"),
                                    Fonts::system(16, QFont::DemiBold), Theme::textPrimary(), this);
    column->addWidget(heading, 0, Qt::AlignHCenter);

    auto* body = new ThemedLabel(QStringLiteral("Your Claude Code login expired, so the session couldn't start. "
                                                "Sign in once in a terminal, then come back."),
                                 Fonts::system(14), Theme::textSecondary(), this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    body->setFixedWidth(380);
    column->addWidget(body, 0, Qt::AlignHCenter);

    auto* commandRow = new QHBoxLayout;
    commandRow->setSpacing(8);
    commandRow->addStretch(1);
    auto* commandBox = new RoundedPanel(Theme::subtleSurface(), 10, this);
    auto* commandInner = new QHBoxLayout(commandBox);
    commandInner->setContentsMargins(12, 8, 12, 8);
    // Shows the same constant that copyLoginCommand() copies, so the text on screen and the text
    // pasted cannot differ.
    auto* command = new ThemedLabel(RunPanelModel::loginCommand, Fonts::monospaced(14), Theme::textPrimary(), commandBox);
    command->setSelectable(true);
    commandInner->addWidget(command);
    commandRow->addWidget(commandBox);
    m_copy = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact), QStringLiteral("Copy"), this);
    commandRow->addWidget(m_copy);
    commandRow->addStretch(1);
    column->addLayout(commandRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_terminal =
        new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular), QStringLiteral("Open Terminal"), this);
    m_retry = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular),
                               QStringLiteral("I've signed in \u2014 retry"), this);
    actions->addWidget(m_terminal);
    actions->addWidget(m_retry);
    actions->addStretch(1);
    column->addLayout(actions);

    m_detail = new ThemedLabel(detail, Fonts::system(11), Theme::textTertiary(), this);
    m_detail->setAlignment(Qt::AlignHCenter);
    m_detail->setFixedWidth(400);
    // The detail text comes from the caller and can be of any length, so it is held to two lines.
    m_detail->setMaximumLines(2);
    column->addWidget(m_detail, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_copy, &QAbstractButton::clicked, this, &AuthRecoveryView::copyLoginCommand);
    connect(m_terminal, &QAbstractButton::clicked, this, [] { openTerminal(); });
    connect(m_retry, &QAbstractButton::clicked, this, &AuthRecoveryView::retryRequested);
}

void AuthRecoveryView::copyLoginCommand() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(RunPanelModel::loginCommand);
    // Nothing in this class resets the flag or the text, so the button goes on reading "Copied"
    // while the view lives.
    m_copied = true;
    m_copy->setText(QStringLiteral("Copied"));
    m_copy->updateGeometry();
}

std::optional<QString> AuthRecoveryView::terminalProgram() {
    const QString standard = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (!standard.isEmpty())
        return standard;
    // $TERMINAL names one program; it is started directly, never through a shell.
    const QString named = qEnvironmentVariable("TERMINAL").trimmed();
    // An unset variable reads as an empty string and a blank one is trimmed to it, so both mean
    // that there is no terminal.
    if (named.isEmpty())
        return std::nullopt;
    // A value with a slash is a path and is only tested for being executable; a bare name is
    // searched for on PATH. The value is not split at spaces, so "xterm -e sh" is looked up as one
    // name.
    if (named.contains(QLatin1Char('/')))
        return QFileInfo(named).isExecutable() ? std::optional<QString>(named) : std::nullopt;
    const QString found = QStandardPaths::findExecutable(named);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

// The program is resolved at each call, so a terminal installed while the view is open is found by
// the next click. It starts detached, in the home directory, and outlives this application.
void AuthRecoveryView::openTerminal() {
    if (const auto program = terminalProgram())
        QProcess::startDetached(*program, {}, AppPaths::homeDir());
}

} // namespace vantle
