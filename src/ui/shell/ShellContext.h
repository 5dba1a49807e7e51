#pragma once

namespace vantle {

class AppShellState;
class BoardStore;
class UpdaterController;
class UserSession;

// The long-lived objects the shell hands to the views it shows.
struct ShellContext {
    BoardStore& store;
    UserSession& session;
    AppShellState& shell;
    UpdaterController& updater;
};

} // namespace vantle
