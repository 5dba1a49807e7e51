#pragma once

#include <QPlainTextEdit>

namespace vantle {

// The composer's growing text field: one to five lines high; Return submits,
// Shift+Return starts a new line.
class ComposerField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 5;

    explicit ComposerField(QWidget* parent = nullptr);

    // Lines the field is high now.
    int visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int heightFor(int lines) const;
};

} // namespace vantle
