#pragma once

#include <QObject>
#include <QString>

namespace vantle {

// Named announcements inside the program ("vantle.reopenMainWindow"): one
// part posts, whoever listens answers. Lives on the GUI thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kReopenMainWindow = "vantle.reopenMainWindow";

    static NotificationCenter& shared();

    void post(const QString& name) { emit posted(name); }

signals:
    void posted(const QString& name);

private:
    NotificationCenter() = default;
};

} // namespace vantle
