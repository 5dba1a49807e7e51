/*
 * Keeps a journal of running process groups on disk, from which a later start can find and end
 * what was left behind. A header names the boot and the owning process; "+" lines add a group, "-"
 * lines take it out, and read() replays them. leftovers() compares the result with the processes
 * alive now, and endLeftovers() signals the matches. An old record has to be read before open() is
 * called on the same path, since open() empties the file.
 */
#include "GroupRecord.h"

#include "ProcessGroup.h"

#include <QFile>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantle {

namespace {

const QByteArray kMagic = QByteArrayLiteral("vantle-groups");

} // namespace

GroupRecord::~GroupRecord() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool GroupRecord::open(const QString& path) {
    if (m_fd >= 0)
        ::close(m_fd);
    // O_APPEND makes writes after the truncation in cleared() start at the new end, where a kept
    // offset would leave a gap of zero bytes. The mode given here counts only when the file is
    // created, so fchmod() sets it on one that already existed.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    ::fchmod(m_fd, 0600);
    const auto self = ProcessGroup::stat(::getpid());
    m_header = kMagic + ' ' + ProcessGroup::bootId() + ' ' + QByteArray::number(qint64(::getpid())) + ' ' +
               QByteArray::number(self ? self->startTime : 0) + '\n';
    append(m_header);
    return true;
}

std::optional<GroupRecord::Group> GroupRecord::describe(qint64 leader) {
    const auto stat = ProcessGroup::stat(leader);
    if (!stat)
        return std::nullopt;
    return Group{leader, stat->startTime, stat->session};
}

void GroupRecord::added(const Group& group) {
    append("+ " + QByteArray::number(group.leader) + ' ' + QByteArray::number(group.startTime) + ' ' +
           QByteArray::number(group.session) + '\n');
}

void GroupRecord::removed(qint64 leader) { append("- " + QByteArray::number(leader) + '\n'); }

// Truncation removes the header too, so it is written again: read() takes no groups from a file
// without it.
void GroupRecord::cleared() {
    if (m_fd < 0)
        return;
    // The record does not grow over a long session.
    if (::ftruncate(m_fd, 0) == 0)
        append(m_header);
}

void GroupRecord::append(const QByteArray& line) {
    if (m_fd < 0)
        return;
    // Each line goes straight to the kernel in one write() with no buffer of ours, so a crash
    // right afterwards does not lose it.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, line.constData(), size_t(line.size()));
}

GroupRecord::Contents GroupRecord::read(const QString& path) {
    Contents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return contents;
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QList<QByteArray> header = lines.value(0).split(' ');
    if (header.size() != 4 || header[0] != kMagic)
        return contents;
    contents.bootId = header[1];
    contents.owner = header[2].toLongLong();
    contents.ownerStartTime = header[3].toULongLong();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        // value(1) is empty for a line with fewer than two fields, such as the one after the final
        // newline; that converts to 0 and is skipped, so fields[0] below exists.
        const qint64 leader = fields.value(1).toLongLong();
        if (leader <= 0)
            continue;
        // Both signs first drop the leader's earlier entry: a second "+" for leader 500 replaces
        // the first, and "-" needs nothing more.
        contents.groups.removeIf([leader](const Group& group) { return group.leader == leader; });
        if (fields[0] == "+" && fields.size() == 4)
            contents.groups.append({leader, fields[2].toULongLong(), fields[3].toLongLong()});
    }
    return contents;
}

QList<qint64> GroupRecord::leftovers(const Contents& contents) {
    QList<qint64> found;
    // Process ids are handed out afresh after a reboot, so a record from another boot says nothing
    // about the processes running now.
    if (contents.bootId.isEmpty() || contents.bootId != ProcessGroup::bootId())
        return found;
    const auto owner = ProcessGroup::stat(contents.owner);
    // The same id with the same start time is the owner itself, still running, and its groups are
    // still in use.
    if (owner && owner->startTime == contents.ownerStartTime)
        return found;
    const qint64 self = ::getpid();
    for (const Group& group : contents.groups) {
        const auto leader = ProcessGroup::stat(group.leader);
        // Its id belongs to another process now: the group is long gone.
        if (leader && leader->startTime != group.startTime)
            continue;
        for (const auto& [pid, member] : ProcessGroup::members(group.leader)) {
            // With its leader gone, the id may since have passed to a group
            // of another program: only processes of our session started
            // after our leader are taken for its own.
            const bool ours = leader || (member.session == group.session && member.startTime >= group.startTime);
            // For a group recorded with session 77 and start time 9000 whose leader is gone, a
            // member of session 77 started at 9100 counts, and one started at 8900 does not.
            if (ours && pid != self)
                found.append(pid);
        }
    }
    return found;
}

QList<qint64> GroupRecord::endLeftovers(const Contents& contents) {
    const QList<qint64> found = leftovers(contents);
    for (const qint64 pid : found)
        ::kill(pid_t(pid), SIGTERM);
    if (!found.isEmpty())
        QTimer::singleShot(kLeftGraceMs, [contents] {
            // The list is worked out again instead of reusing `found`, as an id may have passed to
            // another process during the grace time.
            for (const qint64 pid : leftovers(contents))
                ::kill(pid_t(pid), SIGKILL);
        });
    return found;
}

} // namespace vantle
