#pragma once

#include "CommandLineBreaks.h"
#include "ThemedLabel.h"

namespace vantle {

// A selectable command line that wraps after a slash or at a space but
// never after a hyphen; copying a selection gives the command's own
// characters.
class CommandLabel : public ThemedLabel {
    Q_OBJECT
public:
    CommandLabel(const QString& command, const QFont& font, const ThemeColor& color, QWidget* parent = nullptr);

    QString command() const { return m_breaks.command(); }
    // The selected part of the command, as a copy gives it.
    QString selectedCommand() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CommandLineBreaks m_breaks;
};

} // namespace vantle
