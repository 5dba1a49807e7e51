// An install command wrapped in its box: a package name is never split at
// a hyphen, and a copy gives the command byte for byte.
#include "agents/HarnessDefinition.h"
#include "support/TestUtil.h"
#include "ui/agents/CommandLabel.h"
#include "ui/agents/CommandLineBreaks.h"
#include "ui/components/ComponentTestSupport.h"
#include "ui/components/Fonts.h"
#include "ui/components/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace vantle;

namespace {

// The lines the label's text takes at `width`, as a word-wrapped label lays
// them out, with the invisible marks dropped.
QStringList wrappedLines(const CommandLabel& label, int width) {
    const CommandLineBreaks breaks(label.command());
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(breaks.commandPart(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

TEST(CommandLineBreaks, MarksOnlyAfterHyphensAndSlashesInsideWords) {
    const QString command = QStringLiteral("npm install -g @agentclientprotocol/claude-agent-acp");
    const CommandLineBreaks breaks(command);
    EXPECT_EQ(breaks.shown().size(), command.size() + 4);
    EXPECT_EQ(breaks.commandPart(0, breaks.shown().size()), command);
    // A range that starts or ends on a mark still maps to the command's own text.
    const qsizetype name = breaks.shown().indexOf(QStringLiteral("claude"));
    EXPECT_EQ(breaks.commandPart(name - 1, breaks.shown().size()), QStringLiteral("claude-agent-acp"));
    EXPECT_EQ(breaks.commandPart(name, 7), QStringLiteral("claude-"));
    for (const QString& plain : {QString(), QStringLiteral("a - b / c"), QStringLiteral("trailing-")})
        EXPECT_EQ(CommandLineBreaks(plain).shown(), plain);
}

class CommandLabels : public ::testing::Test {
protected:
    void SetUp() override { test::setUpLook(); }
};

// Every width the box can take, narrow to wide: no line ends inside a name
// at its hyphen, and a line that breaks inside a word breaks after "/".
TEST_F(CommandLabels, NoLineEndsAtAHyphenInsideAName) {
    for (const HarnessDefinition& harness : HarnessDefinition::all()) {
        CommandLabel label(harness.adapterInstallCommand, Fonts::monospaced(13), Theme::textPrimary());
        const QString command = harness.adapterInstallCommand;
        const int oneLine = label.heightForWidth(10000);
        bool wrapped = false;
        for (int width = 120; width <= 460; width += 2) {
            const QStringList lines = wrappedLines(label, width);
            SCOPED_TRACE((harness.id + " at " + QString::number(width) + ": " + lines.join(" | ")).toStdString());
            EXPECT_EQ(lines.join(QString()), command);
            wrapped = wrapped || lines.size() > 1;
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                EXPECT_FALSE(lines[i].endsWith('-'));
                if (!lines[i].endsWith(' ')) {
                    EXPECT_TRUE(lines[i].endsWith('/'));
                }
            }
            // The label itself takes as many lines as this layout.
            EXPECT_EQ(label.heightForWidth(width), lines.size() * oneLine);
        }
        EXPECT_TRUE(wrapped);
    }
}

// Ctrl+C, the way a person copies, gives the command and nothing more, for
// the whole command and for its name alone.
TEST_F(CommandLabels, CopyingGivesTheCommandsOwnCharacters) {
    const QString command = HarnessDefinition::claudeCode().adapterInstallCommand;
    CommandLabel label(command, Fonts::monospaced(13), Theme::textPrimary());
    label.resize(240, label.heightForWidth(240));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    label.setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::keyClick(&label, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(label.hasSelectedText());
    clipboard->clear();
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().toUtf8().toHex().toStdString(), command.toUtf8().toHex().toStdString());

    const qsizetype name = label.text().indexOf(QStringLiteral("claude"));
    label.setSelection(int(name), int(label.text().size() - name));
    clipboard->clear();
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("claude-agent-acp"));
    EXPECT_EQ(label.accessibleName(), command);
}

} // namespace
