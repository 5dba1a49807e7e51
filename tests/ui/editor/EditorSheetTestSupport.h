#pragma once

#include "../files/FilesTestSupport.h"
#include "core/EditorCoreTestSupport.h"

#include "account/AnonymousShareService.h"
#include "account/ShareError.h"
#include "ui/editor/ShareFileState.h"

#include <QCoroTimer>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace vantle::test {

// Holds requests of the fake share service until the test opens it.
class Gate {
public:
    void open() { m_open = true; }
    bool isOpen() const { return m_open; }

private:
    bool m_open = false;
};

// The hosted share service as the test scripts it: records every call, can
// hold calls at a gate and can fail the next one with a given error.
class FakeShareAPI : public AnonShareAPI {
public:
    QStringList created;
    QList<std::pair<QString, QString>> updated; // content, manage token
    QStringList deleted;                        // manage tokens
    std::exception_ptr failure;                 // thrown by every call while set
    Gate* gate = nullptr;                       // calls wait for it when set

    QCoro::Task<AnonShareResponse> createAnonShare(QString content) override {
        created << content;
        co_await hold();
        if (failure)
            std::rethrow_exception(failure);
        const QString n = QString::number(created.size());
        co_return AnonShareResponse{QStringLiteral("Vq3kT9xw") + n, QStringLiteral("manage") + n,
                                    QStringLiteral("https://notes.example.com/n/Vq3kT9xw") + n};
    }
    QCoro::Task<AnonShareResponse> updateAnonShare(QString content, QString manageToken) override {
        updated.append({content, manageToken});
        co_await hold();
        if (failure)
            std::rethrow_exception(failure);
        const QString n = manageToken.mid(QStringLiteral("manage").size());
        co_return AnonShareResponse{QStringLiteral("Vq3kT9xw") + n, manageToken, QStringLiteral("https://notes.example.com/n/Vq3kT9xw") + n};
    }
    QCoro::Task<void> deleteAnonShare(QString manageToken) override {
        deleted << manageToken;
        co_await hold();
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    QCoro::Task<void> hold() {
        while (gate && !gate->isOpen())
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

// A store with one vault (from FilesFixture) and the real share service over
// its database, talking to the fake hosted service.
class ShareFixture : public FilesFixture {
public:
    static constexpr const char* kBase = "https://notes.example.com";

    void SetUp() override {
        FilesFixture::SetUp();
        api = std::make_shared<FakeShareAPI>();
        service = std::make_unique<AnonymousShareService>(api, store->sharedDb(), QString::fromLatin1(kBase));
    }

    // The popover's neighbours: the fake service, a manual clock, a recorded
    // pasteboard and confirmation.
    ShareFileServices services() {
        ShareFileServices s;
        s.shareService = service.get();
        s.scheduler = &scheduler;
        s.copyToPasteboard = [this](const QString& text) { pasteboard << text; };
        s.askToConfirm = [this](ConfirmRequest request) { confirmation = std::move(request); };
        s.serviceHost = QStringLiteral("notes.example.com");
        s.currentText = [this]() -> std::optional<QString> { return editorText; };
        return s;
    }

    void writeFile(const QString& relativePath, const QByteArray& bytes) {
        const QString path = vault + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::shared_ptr<FakeShareAPI> api;
    std::unique_ptr<AnonymousShareService> service;
    ManualScheduler scheduler;
    QStringList pasteboard;
    std::optional<ConfirmRequest> confirmation;
    std::optional<QString> editorText;
};

// Saves a screen test's image under build/screenshots/<name>-<state>-<scheme>.png.
inline void saveScreenshot(QWidget& widget, const QString& name, bool dark) {
    const QImage image = widget.grab().toImage();
    const QString dir = qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
    QDir().mkpath(dir);
    const QString path = dir + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

} // namespace vantle::test
