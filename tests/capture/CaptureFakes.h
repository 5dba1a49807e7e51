#pragma once

#include "capture/AccessibilityPrompt.h"
#include "capture/AccessibilityTrust.h"
#include "capture/GlobalShortcut.h"
#include "capture/SelectedTextReader.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantle::test {

template <typename T>
QFuture<T> ready(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// Trust as the test sets it; counts the opened settings.
class FakeTrust : public AccessibilityTrust {
public:
    bool trusted = true;
    int checks = 0;
    int settingsOpened = 0;

    QFuture<bool> isTrusted() override {
        ++checks;
        return ready(trusted);
    }
    void openSettings() override { ++settingsOpened; }
};

// Answers with the set text and front process; or never, while `hang` holds.
class FakeReader : public SelectedTextReader {
public:
    std::optional<QString> text;
    std::optional<qint64> front;
    bool hang = false;
    // What was asked, in order: "read:<pid or front>", "activate:<pid>".
    QStringList calls;

    QFuture<std::optional<qint64>> frontProcessId() override { return ready(front); }
    QFuture<std::optional<QString>> readSelectedText(std::optional<qint64> processId) override {
        calls << QStringLiteral("read:") + (processId ? QString::number(*processId) : QStringLiteral("front"));
        if (hang) {
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            m_hanging.push_back(promise);
            return promise->future();
        }
        return ready(text);
    }
    void activate(qint64 processId) override { calls << QStringLiteral("activate:") + QString::number(processId); }

private:
    std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> m_hanging;
};

// Holds the answer callback until the test answers.
class FakePrompt : public AccessibilityPrompt {
public:
    int asked = 0;
    std::function<void(bool)> pending;

    void ask(std::function<void(bool)> answer) override {
        ++asked;
        pending = std::move(answer);
    }
    void answer(bool openSettings) {
        auto callback = std::move(pending);
        pending = nullptr;
        callback(openSettings);
    }
};

class FakeShortcut : public GlobalShortcut {
public:
    bool grantable = true;
    QString problem = QStringLiteral("Another program uses these keys.");
    QList<QString> bound;
    // "bind <name> <keys>" and "unbind <name>", in order.
    QStringList calls;

    bool bind(const ShortcutName& name, QString* why) override {
        bound << name.name;
        calls << QStringLiteral("bind ") + name.name + u' ' + ShortcutName::displayText(name.defaultKeys);
        if (!grantable)
            *why = problem;
        return grantable;
    }
    void unbind(const QString& name) override { calls << QStringLiteral("unbind ") + name; }
};

} // namespace vantle::test
