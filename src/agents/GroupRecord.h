#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantle {

// The process groups of our children, kept on disk while they run, so that
// the next start ends what a crash left behind. Each group is recorded with
// its leader's start time and our session, on this boot: an id the system
// has since given to another process is never signalled.
class GroupRecord {
public:
    struct Group {
        qint64 leader = 0;
        quint64 startTime = 0;
        qint64 session = 0;
    };
    // Who wrote a record, and the groups it still lists.
    struct Contents {
        QByteArray bootId;
        qint64 owner = 0;
        quint64 ownerStartTime = 0;
        QList<Group> groups;
    };

    // How long the groups left have after SIGTERM before SIGKILL.
    static constexpr int kLeftGraceMs = 2000;

    GroupRecord() = default;
    ~GroupRecord();
    GroupRecord(const GroupRecord&) = delete;
    GroupRecord& operator=(const GroupRecord&) = delete;

    // Starts a record of our own at `path` (mode 0600), replacing the one
    // there; false when it cannot be written.
    bool open(const QString& path);
    // One line each, appended; no flush.
    void added(const Group& group);
    void removed(qint64 leader);
    // Nothing of ours runs any more.
    void cleared();

    // The group led by `leader` as it runs now; none when the leader is gone.
    static std::optional<Group> describe(qint64 leader);

    static Contents read(const QString& path);
    // The processes that a record lists and that are still those it
    // recorded; none while the record's owner itself still runs.
    static QList<qint64> leftovers(const Contents& contents);
    // Sends the record's leftovers SIGTERM and, after kLeftGraceMs on the
    // calling thread's event loop, SIGKILL to those still there. Never
    // waits. Returns the processes it signalled.
    static QList<qint64> endLeftovers(const Contents& contents);

private:
    void append(const QByteArray& line);

    int m_fd = -1;
    QByteArray m_header;
};

} // namespace vantle
