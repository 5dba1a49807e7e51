#pragma once

#include <utility>

#include "capture/AccessibilityPrompt.h"
#include "platform/AccessibilityTrust.h"
#include "platform/GlobalShortcut.h"
#include "platform/SelectedTextReader.h"

#include <QFuture>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantle::test {

template <typename T> QFuture<T> ready(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Trust as the test sets it; counts the opened settings. Opening them
// turns trust on unless `switchProblem` says why it cannot.
class FakeTrust : public AccessibilityTrust {
public:
    bool trusted = true;
    bool switchTurnsTrustOn = false;
    QString switchProblem;
    int checks = 0;
    int settingsOpened = 0;

    QFuture<bool> isTrusted() override {
        ++checks;
        return ready(trusted);
    }
    QFuture<QString> openSettings() override {
        ++settingsOpened;
        if (switchProblem.isEmpty() && switchTurnsTrustOn)
            trusted = true;
        return ready(switchProblem);
    }
};

// Answers with the set selections and front process; or never, while
// `hang` holds.
class FakeReader : public SelectedTextReader {
public:
    // The desktop's selection, and the focused application's.
    std::optional<QString> primary;
    std::optional<QString> text;
    std::optional<qint64> front;
    bool hang = false;
    // What was asked, in order: "primary", "read:<pid or front>",
    // "activate:<pid>".
    QStringList calls;

    QFuture<std::optional<qint64>> frontProcessId() override { return ready(front); }
    QFuture<std::optional<QString>> readPrimarySelection() override {
        calls << QStringLiteral("primary");
        return answer(primary);
    }
    QFuture<std::optional<QString>> readSelectedText(std::optional<qint64> processId) override {
        calls << QStringLiteral("read:") +
                     (processId ? QString::number(*processId) : QStringLiteral("front"));
        return answer(text);
    }
    void activate(qint64 processId) override {
        calls << QStringLiteral("activate:") + QString::number(processId);
    }

private:
    QFuture<std::optional<QString>> answer(const std::optional<QString>& value) {
        if (!hang)
            return ready(value);
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        m_hanging.push_back(promise);
        return promise->future();
    }

    std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> m_hanging;
};

// Holds the answer callback until the test answers.
class FakePrompt : public AccessibilityPrompt {
public:
    int asked = 0;
    std::function<void(bool)> pending;

    QStringList told;

    void ask(std::function<void(bool)> answer) override {
        ++asked;
        pending = std::move(answer);
    }
    void tell(const QString& problem) override { told << problem; }
    void answer(bool openSettings) {
        auto callback = std::move(pending);
        pending = nullptr;
        callback(openSettings);
    }
};

// Holds keys as the desktop would: keys another program holds (`taken`,
// or all keys while `grantable` is false) are refused and the name keeps
// the keys it held.
class FakeShortcut : public GlobalShortcut {
public:
    bool grantable = true;
    QList<QKeyCombination> taken;
    // The keys each name holds now.
    QHash<QString, QKeyCombination> held;
    // "bind <name> <keys>" and "unbind <name>", in order.
    QStringList calls;

    bool bind(const QString& name, QKeyCombination keys, QString* why) override {
        calls << QStringLiteral("bind ") + name + u' ' + displayText(keys);
        if (!grantable || taken.contains(keys)) {
            *why = QStringLiteral("Another program already uses %1.").arg(displayText(keys));
            return false;
        }
        held.insert(name, keys);
        return true;
    }
    void unbind(const QString& name) override {
        calls << QStringLiteral("unbind ") + name;
        held.remove(name);
    }
    // Keys typed after the press, waiting for whoever takes them.
    QList<HeldKey> typedAfterPress;
    int takes = 0;
    QList<HeldKey> takeHeldKeys() override {
        ++takes;
        return std::exchange(typedAfterPress, {});
    }
};

} // namespace vantle::test
