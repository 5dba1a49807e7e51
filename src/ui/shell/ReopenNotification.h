#pragma once

#include <QObject>

namespace vantle {

// "vantle.reopenMainWindow": asks for the main window to be opened and
// brought forward. Posted at launch, on a second launch and after a snippet
// is saved; the application answers it.
class ReopenNotification : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "vantle.reopenMainWindow";

    static ReopenNotification& shared();
    // Emits posted() at once, on the calling (GUI) thread.
    static void post() { emit shared().posted(); }

signals:
    void posted();

private:
    ReopenNotification() = default;
};

} // namespace vantle
