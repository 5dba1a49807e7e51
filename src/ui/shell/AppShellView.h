#pragma once

#include "AppShellState.h"
#include "ShellContext.h"

#include "ui/effects/Animation.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;

namespace vantle {

class InteractiveButton;
class ProfileAvatar;
class SectionPickerView;

// The main window's content once onboarding is done: the 44 pt top bar
// (sections, the scan button on the board, the profile avatar) over the
// detail area with the section or the profile, the card inspector beside it
// from 1000 pt wide or over it below, and the overlays over everything.
// Each screen is made once, by SectionViews, and kept.
class AppShellView : public QWidget {
    Q_OBJECT
public:
    AppShellView(ShellContext context, QWidget* parent = nullptr);
    ~AppShellView() override;

    AppShellState& state() const { return m_context.shell; }
    // The view the detail area shows now (section or profile).
    QWidget* currentContent() const;
    // The inspector, while a card is selected and on the board.
    QWidget* inspector() const { return m_inspector; }
    // Writes what the inspector still holds, as leaving its card does. The
    // main window calls it before it goes, as the program ends: written
    // during its teardown, the inspector's signals would reach half-gone
    // widgets, and what a toast would say is told at the next start.
    void settleInspector();
    bool isInspectorInline() const;
    // How far the inspector has come in from the trailing edge, 0 to 1.
    qreal inspectorProgress() const { return m_inspectorIn; }
    // The inspector's move: ease-in-out over 0.15 s, instant under reduce
    // motion.
    static Animation inspectorAnimation();
    // The section picker ("Navigation"); its sections are the raw values.
    SectionPickerView* tabs() const { return m_tabs; }
    static QVariant pickerSection(AppSection section);
    InteractiveButton* profileButton() const { return m_profileButton; }
    ProfileAvatar* avatar() const { return m_avatar; }
    QWidget* scanButton() const { return m_scanButton; }
    QWidget* detailArea() const { return m_detail; }
    // The notice that the board lives in memory only; hidden otherwise.
    QLabel* memoryNotice() const { return m_memoryNotice; }
    QWidget* keptCopiesBar() const { return m_keptCopiesBar; }

    // "This board is kept in memory only …" with the reason.
    static QString memoryNoticeText(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshContent();
    // Makes `next` the page shown; `focusNext` gives it the keys (by
    // default its last focused control, or its first).
    void showContent(QWidget* next, const std::function<void()>& focusNext = {});
    void refreshInspector();
    void refreshAvatar();
    void layoutDetail();
    // Slides the inspector in from the trailing edge.
    void moveInspectorIn();
    void moveInspectorOut(QWidget* inspector);
    QWidget* viewFor(AppSection section);

    ShellContext m_context;
    SectionPickerView* m_tabs;
    QWidget* m_scanButton = nullptr;
    InteractiveButton* m_profileButton;
    ProfileAvatar* m_avatar;
    QLabel* m_memoryNotice;
    QWidget* m_keptCopiesBar = nullptr;
    QWidget* m_detail;
    QStackedWidget* m_content;
    QHash<int, QWidget*> m_sectionViews;
    QWidget* m_profileView = nullptr;
    QPointer<QWidget> m_inspector;
    QString m_inspectorCardId;
    // The inspector's move from and to the trailing edge: 0 off the edge,
    // 1 in place. A closing inspector slides out on its own.
    QVariantAnimation m_inspectorMove;
    qreal m_inspectorIn = 1;
    bool m_inspectorCompact = false;
};

} // namespace vantle
