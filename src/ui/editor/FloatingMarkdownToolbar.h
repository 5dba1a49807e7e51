#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QMenu;

namespace vantle {

class StyledButton;

// The formatting toolbar that floats over a selection: a menu of three
// heading levels and nine buttons. It only reports which command was
// chosen. Its transparent 12-point margin leaves room for the shadow; the
// pointer shows the arrow over it, not the text cursor.
class FloatingMarkdownToolbar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> onHeading;
        std::function<void()> onBold;
        std::function<void()> onItalic;
        std::function<void()> onInlineCode;
        std::function<void()> onLink;
        std::function<void()> onBullet;
        std::function<void()> onNumbered;
        std::function<void()> onTask;
        std::function<void()> onQuote;
        std::function<void()> onCodeBlock;
    };

    static constexpr int kMargin = 12;

    explicit FloatingMarkdownToolbar(Actions actions, QWidget* parent = nullptr);

    QMenu* headingMenu() const { return m_headingMenu; }
    StyledButton* headingButton() const { return m_headingButton; }
    // The nine command buttons, in order.
    const QList<StyledButton*>& buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Actions m_actions;
    QMenu* m_headingMenu = nullptr;
    StyledButton* m_headingButton = nullptr;
    QList<StyledButton*> m_buttons;
};

} // namespace vantle
