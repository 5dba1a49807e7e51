#pragma once

#include <functional>

namespace vantle {

class AppShellState;
class BoardStore;
class SnippetCapture;
class UpdaterController;
class UserSession;

// The long-lived objects the shell hands to the views it shows.
struct ShellContext {
    BoardStore& store;
    UserSession& session;
    AppShellState& shell;
    UpdaterController& updater;
    // Absent in tests that make the shell without the desktop capture.
    SnippetCapture* capture = nullptr;
    // Shows the about window; absent in tests that make the shell alone.
    std::function<void()> openAbout = {};
};

} // namespace vantle
