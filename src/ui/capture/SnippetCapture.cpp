/*
 * Builds the objects behind snippet capture and settles the order in which they come and go. The
 * public constructors all end in the one taking a raw shortcut pointer, which makes the alert, the
 * coordinator and then the presenter. After that configure() hands the presenter the store and
 * this coordinator, while capture() goes to the coordinator alone.
 */
#include "SnippetCapture.h"

#include "AccessibilityAlert.h"
#include "SnippetCapturePresenter.h"

#include "capture/SnippetCaptureCoordinator.h"
#include "platform/x11/AtspiAccessibilityTrust.h"
#include "platform/x11/X11GlobalShortcut.h"
#include "platform/x11/X11SelectedTextReader.h"

namespace vantle {

SnippetCapture::SnippetCapture(QObject* parent)
    : SnippetCapture(std::make_shared<X11SelectedTextReader>(), std::make_shared<AtspiAccessibilityTrust>(),
                     std::make_unique<X11GlobalShortcut>(), parent) {}

SnippetCapture::SnippetCapture(std::shared_ptr<SelectedTextReader> reader, std::shared_ptr<AccessibilityTrust> trust,
                               std::unique_ptr<GlobalShortcut> shortcut, QObject* parent)
    : SnippetCapture(std::move(reader), std::move(trust), shortcut.get(), parent) {
    // The coordinator was given the raw pointer already; moving the unique_ptr leaves the shortcut
    // at the same address.
    m_ownedShortcut = std::move(shortcut);
}

SnippetCapture::SnippetCapture(std::shared_ptr<SelectedTextReader> reader, std::shared_ptr<AccessibilityTrust> trust,
                               GlobalShortcut* shortcut, QObject* parent)
    : QObject(parent), m_alert(std::make_unique<AccessibilityAlert>()) {
    m_coordinator = new SnippetCaptureCoordinator(std::move(reader), std::move(trust), shortcut, this);
    m_coordinator->setPrompt(m_alert.get());
    m_coordinator->refreshTrust();
    m_presenter = new SnippetCapturePresenter(this);
}

SnippetCapture::~SnippetCapture() {
    // The presenter's window goes before the coordinator it shows.
    delete m_presenter;
    m_presenter = nullptr;
    // As a child it would go only in ~QObject, after m_alert and m_ownedShortcut, to which it was
    // given raw pointers.
    delete m_coordinator;
    m_coordinator = nullptr;
}

void SnippetCapture::configure(BoardStore* store) { m_presenter->configure(store, m_coordinator); }

void SnippetCapture::capture() { m_coordinator->captureSelection(); }

} // namespace vantle
