#pragma once

#include "platform/GlobalShortcut.h"

#include <QObject>

#include <memory>

namespace vantle {

class AccessibilityAlert;
class AccessibilityTrust;
class BoardStore;
class SelectedTextReader;
class SnippetCaptureCoordinator;
class SnippetCapturePresenter;

// What the application makes once for snippet capture: the desktop layers
// (global shortcut, selected text, trust), the coordinator, the permission
// alert and the window's presenter. The menu command and the tray item call
// capture(); the start-up binds the presenter to the store with configure().
class SnippetCapture : public QObject {
    Q_OBJECT
public:
    // On the desktop's own layers.
    explicit SnippetCapture(QObject* parent = nullptr);
    // On the given layers (tests); `shortcut` may be none and is not owned.
    SnippetCapture(std::shared_ptr<SelectedTextReader> reader, std::shared_ptr<AccessibilityTrust> trust,
                   GlobalShortcut* shortcut, QObject* parent = nullptr);
    ~SnippetCapture() override;

    SnippetCaptureCoordinator& coordinator() const { return *m_coordinator; }
    SnippetCapturePresenter& presenter() const { return *m_presenter; }
    AccessibilityAlert& alert() const { return *m_alert; }

    void configure(BoardStore* store);

public slots:
    void capture();

private:
    SnippetCapture(std::shared_ptr<SelectedTextReader> reader, std::shared_ptr<AccessibilityTrust> trust,
                   std::unique_ptr<GlobalShortcut> shortcut, QObject* parent);

    std::unique_ptr<GlobalShortcut> m_ownedShortcut;
    std::unique_ptr<AccessibilityAlert> m_alert;
    SnippetCaptureCoordinator* m_coordinator = nullptr;
    SnippetCapturePresenter* m_presenter = nullptr;
};

} // namespace vantle
