#pragma once

#include <QHash>
#include <QString>

namespace vantle::test {

// Points HOME and the XDG folders at a fresh private folder for this process,
// so no test sees the user's files or another test's. Call before Qt starts.
void isolateEnvironment();

// The private folder made by isolateEnvironment().
QString sandboxRoot();

// Empties the private folder and makes its HOME and XDG folders afresh, as
// a new process finds them, and drops the program-wide defaults read from
// it. Runs after every test, so that no test sees what an earlier one left
// (a folder made unwritable included).
void resetSandbox();
// Has resetSandbox() run after each test of this process; call after
// GoogleTest's initialisation.
void resetSandboxAfterEachTest();

// For what a process does once and keeps (a bus connection, a library it
// loaded): runs the current test again in a process of its own, with
// `environment` added to this one's, and fails here when it fails there.
// Returns true in this process, which then skips the test's body; false in
// the new one, which runs it.
bool ranInOwnProcess(const QHash<QString, QString>& environment);
// Whether this process is the one ranInOwnProcess started.
bool isOwnProcessRun();

} // namespace vantle::test
