#pragma once

#include "ui/editor/core/EditorEnvironment.h"
#include "ui/editor/core/EditorScheduler.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace vantle::test {

// Time that moves only when the test says so.
class ManualScheduler : public EditorScheduler {
public:
    Token after(int milliseconds, std::function<void()> work) override {
        const Token token = ++m_next;
        m_pending.insert(token, {m_now + milliseconds, std::move(work)});
        return token;
    }
    void cancel(Token token) override { m_pending.remove(token); }

    // Runs, in time order, everything due within the next `milliseconds`.
    void advance(qint64 milliseconds) {
        const qint64 end = m_now + milliseconds;
        for (;;) {
            Token next = 0;
            qint64 due = end + 1;
            for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
                if (it->first < due) {
                    due = it->first;
                    next = it.key();
                }
            }
            if (!next)
                break;
            m_now = due;
            auto work = m_pending.take(next).second;
            work();
        }
        m_now = end;
    }
    int pendingCount() const { return int(m_pending.size()); }

private:
    qint64 m_now = 0;
    Token m_next = 0;
    QMap<Token, std::pair<qint64, std::function<void()>>> m_pending;
};

// Records what the session asks of the program. A self-write mark notes the
// file's content at that moment, to show the mark comes before the write.
class FakeEnvironment : public EditorEnvironment {
public:
    QString folder;
    QString watchedFile; // whose content each mark records
    QStringList marks;
    QStringList contentAtMark;
    QStringList toasts;
    std::shared_ptr<DatabaseManager> db;
    QList<FileStamp> markedStamps;
    std::function<void(const QString&, const FileStamp&)> onMark;

    std::optional<QString> registeredFolder(const QString& path) const override {
        if (!folder.isEmpty() && (path == folder || path.startsWith(folder + u'/')))
            return folder;
        return std::nullopt;
    }
    void markSelfWrite(const QString& filePath, const FileStamp& stamp) override {
        marks << filePath;
        markedStamps << stamp;
        QFile file(watchedFile);
        contentAtMark << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
        if (onMark)
            onMark(filePath, stamp);
    }
    void showToast(const QString& message, ToastMessage::ToastType) override { toasts << message; }
    // The copies of held words the next start would tell of.
    QStringList keptCopies;
    void rememberKeptCopy(const QString& path) override {
        if (!keptCopies.contains(path))
            keptCopies << path;
    }
    void forgetKeptCopy(const QString& path) override { keptCopies.removeAll(path); }
    // The file at `path`, as it stands, on record as a copy the program
    // wrote: as an earlier session leaves it.
    void recordAsWritten(const QString& path, std::optional<QString> base = std::nullopt,
                         KeptCopy::Holds holds = KeptCopy::Holds::edits) {
        QFile file(path);
        recordKeptCopy(path, KeptCopy::of(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(),
                                          holds, std::move(base)));
    }
    std::shared_ptr<DatabaseManager> database() const override { return db; }
};

} // namespace vantle::test
