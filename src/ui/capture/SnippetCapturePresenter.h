#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace vantle {

class BoardStore;
class SnippetCaptureCoordinator;
class SnippetCaptureView;
class SnippetCaptureWindow;

// Connects the capture coordinator to the capture window: shows the one
// window whenever `isPresented` becomes true (again), hides it when it
// becomes false. Holds the coordinator and the store weakly.
class SnippetCapturePresenter : public QObject {
    Q_OBJECT
public:
    // How long a shown window may wait for the keyboard before the keys
    // typed since the shortcut go into it without.
    static constexpr int kActivationWaitMs = 500;

    explicit SnippetCapturePresenter(QObject* parent = nullptr);
    ~SnippetCapturePresenter() override;

    // Binds to this store and coordinator; again with the same pair does
    // nothing, with another pair replaces the subscription and keeps the
    // window with its first sheet. Tells the user when the global shortcut
    // could not be had, and again each time it is lost after being held.
    void configure(BoardStore* store, SnippetCaptureCoordinator* coordinator);

    // None until the first showing.
    SnippetCaptureWindow* window() const { return m_window; }
    SnippetCaptureView* sheet() const { return m_sheet; }

private:
    void receive(bool presented);
    void showWindow();
    SnippetCaptureWindow* makeWindow();
    void windowWillClose();
    void tellShortcutProblem(const QString& problem);

    QPointer<SnippetCaptureCoordinator> m_coordinator;
    QPointer<BoardStore> m_store;
    QMetaObject::Connection m_subscription;
    QMetaObject::Connection m_problemSubscription;
    SnippetCaptureWindow* m_window = nullptr;
    SnippetCaptureView* m_sheet = nullptr;
    // The problem told last; empty once the keys are held again.
    QString m_toldShortcutProblem;
};

} // namespace vantle
