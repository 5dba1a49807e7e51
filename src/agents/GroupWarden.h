#pragma once

#include <QtGlobal>

namespace vantle {

// A small process of its own that outlives a crash of ours: it is told each
// group we start and end, and when its end of our pipe closes (we are gone,
// however we went) it ends the groups still listed. The process group of an
// adapter holds more than the adapter, which alone dies with us.
class GroupWarden {
public:
    GroupWarden() = default;
    // Closes our end: the warden ends the groups still listed, and itself.
    ~GroupWarden();
    GroupWarden(const GroupWarden&) = delete;
    GroupWarden& operator=(const GroupWarden&) = delete;

    // Starts the warden once; false when it could not be started.
    bool start();

    // Never blocks: a warden that does not read loses the news.
    void watch(qint64 leader);
    void forget(qint64 leader);

private:
    void send(char sign, qint64 leader);

    int m_fd = -1;
};

} // namespace vantle
