/*
 * Provides in-memory keychains for tests. Each operation is first noted in `calls`, then checked
 * against the failure rules set with `fail`, and only then reads or changes `items`, so a forced
 * failure leaves the stored data alone. FakeKeychain does this before its task first returns to
 * the caller; DeferredKeychain waits on a timer and then runs the same functions, so it needs a
 * running event loop.
 */
#pragma once

#include "platform/Keychain.h"

#include <QCoroTimer>

#include <QList>
#include <QMap>
#include <QStringList>

#include <utility>

namespace vantle::test {

// An in-memory keychain whose operations can be made to fail with a chosen
// status, per operation, service and account.
class FakeKeychain : public Keychain {
public:
    enum class Op { read, write, remove };

    // Public so that a test can fill or inspect it directly, which adds nothing to `calls` and
    // ignores the rules.
    QMap<std::pair<QString, QString>, QByteArray> items;
    // Operations in the order they ran, including those that a rule made fail.
    QStringList calls; // "write vantle/supabaseAccessToken"

    // Rules stay for the object's lifetime and the first match wins, so a second rule for the same
    // operation, service and account has no effect.
    void fail(Op op, const QString& service, const QString& account, qint32 status) {
        m_rules.append({op, service, account, status});
    }

    bool has(const QString& service, const QString& account) const { return items.contains({service, account}); }
    // A missing item gives an empty array, just as an item stored empty does; `has` tells them
    // apart.
    QByteArray value(const QString& service, const QString& account) const { return items.value({service, account}); }

    // Each answers at once, without suspending, as a keyring that is always
    // unlocked and quick would.
    QCoro::Task<ReadResult> read(QString service, QString account) override { co_return readNow(service, account); }
    QCoro::Task<qint32> write(QString service, QString account, QByteArray data) override {
        co_return writeNow(service, account, data);
    }
    QCoro::Task<qint32> remove(QString service, QString account) override { co_return removeNow(service, account); }

    ReadResult readNow(const QString& service, const QString& account) {
        calls.append(QStringLiteral("read ") + service + '/' + account);
        if (const auto status = forced(Op::read, service, account))
            return {*status, {}};
        const auto it = items.constFind({service, account});
        // Absence shows in the status, so an item stored empty still reads as Success.
        if (it == items.cend())
            return {ItemNotFound, {}};
        return {Success, *it};
    }

    qint32 writeNow(const QString& service, const QString& account, const QByteArray& data) {
        calls.append(QStringLiteral("write ") + service + '/' + account);
        if (const auto status = forced(Op::write, service, account))
            return *status;
        items[{service, account}] = data;
        return Success;
    }

    qint32 removeNow(const QString& service, const QString& account) {
        calls.append(QStringLiteral("remove ") + service + '/' + account);
        if (const auto status = forced(Op::remove, service, account))
            return *status;
        // QMap holds one value per key, so the count is 1 or 0, and removing the same item again
        // gives ItemNotFound.
        return items.remove({service, account}) > 0 ? Success : ItemNotFound;
    }

private:
    struct Rule {
        Op op;
        QString service;
        QString account;
        qint32 status;
    };

    // The optional separates "no rule" from a rule whose status happens to be zero.
    std::optional<qint32> forced(Op op, const QString& service, const QString& account) const {
        for (const Rule& rule : m_rules) {
            if (rule.op == op && rule.service == service && rule.account == account)
                return rule.status;
        }
        return std::nullopt;
    }

    QList<Rule> m_rules;
};

} // namespace vantle::test

#include <QTimer>

namespace vantle::test {

// The fake keychain answering a little later, as the Secret Service does
// over D-Bus, so callers are seen to go on meanwhile.
class DeferredKeychain : public FakeKeychain {
public:
    // Read when an operation starts, so a change affects later operations but not those already
    // waiting.
    int delayMs = 20;

    // The strings are taken by value, so the coroutine keeps its own copies while suspended. The
    // keychain itself is not kept alive and must outlast the wait.
    QCoro::Task<ReadResult> read(QString service, QString account) override {
        QCoro::Task<void> waiting = later();
        co_await waiting;
        // Items and rules are looked up now, not at the time of the call, so changes made during
        // the wait count.
        co_return readNow(service, account);
    }
    QCoro::Task<qint32> write(QString service, QString account, QByteArray data) override {
        QCoro::Task<void> waiting = later();
        co_await waiting;
        // Until this runs, neither `items` nor `calls` shows the write.
        co_return writeNow(service, account, data);
    }
    QCoro::Task<qint32> remove(QString service, QString account) override {
        QCoro::Task<void> waiting = later();
        co_await waiting;
        co_return removeNow(service, account);
    }

private:
    QCoro::Task<void> later() const {
        // The timer lives in the coroutine's frame and so survives the suspension.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        co_await timer;
    }
};

} // namespace vantle::test
