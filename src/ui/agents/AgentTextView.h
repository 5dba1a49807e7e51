#pragma once

#include <QTextEdit>

namespace vantle {

// The agent's reply: its inline markdown drawn with bold, italic, struck,
// code and link styles, as runs of plain text (nothing the agent writes is
// read as HTML). Selectable, wrapping, as tall as its text.
class AgentTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit AgentTextView(QWidget* parent = nullptr);

    // Redraws only when the text changed.
    void setMarkdown(const QString& text);
    const QString& markdown() const { return m_markdown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void fitHeight();

    QString m_markdown;
    bool m_fitting = false;
};

} // namespace vantle
