#pragma once

// The built program on an X server of this test's own, under a real window
// manager (openbox), driven by real X keys and clicks, with the helpers the
// keyboard tests share: keys, clicks, windows and the program's files.
#include "platform/AppPaths.h"
#include "platform/Defaults.h"
#include "support/OwnDesktop.h"
#include "support/ProgramMcp.h"
#include "support/TestUtil.h"
#include "vault/FolderManager.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace vantle::test {

class KeyboardProgram : public test::OwnDesktop {
protected:
    void SetUp() override {
        // Apart from the numbers other tests take, and from this file's
        // other cases running beside it.
        startDesktop(400, 700);
        if (IsSkipped() || HasFatalFailure())
            return;
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        mcp = std::make_unique<test::ProgramMcp>(port);
    }

    // A notes folder registered for the program's Files screen; its path.
    static QString registerNotesFolder() {
        const QString vault = AppPaths::homeDir() + "/Notes";
        QDir().mkpath(vault);
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        FolderManager(defaults).registerFolder(vault);
        return vault;
    }

    // The program with its main window on screen, where it is.
    QProcess* start(bool onboarded) {
        Defaults defaults(AppPaths::configDir() + "/defaults.json");
        defaults.setBool("onboardingCompleted", onboarded);
        QProcess* app = run("vantle", {});
        if (!app)
            return nullptr;
        mainWindow = waitForWindow("^vantle$");
        if (mainWindow.isEmpty())
            return nullptr;
        test::spin(2500);
        window = geometryOf(mainWindow);
        return app;
    }

    // Keys to whatever window has the keyboard now.
    void key(const QString& combination) {
        xdotool({"key", "--clearmodifiers", combination});
        test::spin(400);
    }
    void type(const QString& text) {
        xdotool({"type", "--delay", "40", text});
        test::spin(300);
    }
    void click(const QPoint& at, int button = 1) {
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click",
                 QString::number(button)});
        test::spin(500);
    }
    QString activeWindow() { return xdotool({"getactivewindow"}); }

    // The picture of `area` once it has stopped changing (a slide or a fade
    // ended), or as it is after `timeoutMs`.
    QImage settled(const QRect& area, int timeoutMs = 5000) {
        QImage last = grab(area);
        test::waitUntil(
            [&] {
                test::spin(200);
                const QImage now = grab(area);
                const bool still = now == last;
                last = now;
                return still;
            },
            timeoutMs);
        return last;
    }
    // `combination` pressed, and the time for `area` to show it and settle:
    // false when nothing there changed.
    bool keyShown(const QString& combination, const QRect& area) {
        const QImage before = settled(area, 2000);
        xdotool({"key", "--clearmodifiers", combination});
        const bool changed = test::waitUntil([&] { return grab(area) != before; }, 20000);
        settled(area);
        return changed;
    }

    // The focus ring's lime.
    static int lime(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                count += c.red() > 190 && c.green() > 230 && c.blue() < 160;
            }
        return count;
    }
    // The thin scroll bar in a band below the columns: its pixels stand
    // apart from the band's own colour (its most common one), in either
    // appearance.
    static int barPixels(const QImage& image) {
        QHash<QRgb, int> counts;
        QRgb common = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (++counts[pixel] > counts.value(common))
                    common = pixel;
            }
        const QColor band(common);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                count += std::abs(c.red() - band.red()) + std::abs(c.green() - band.green()) +
                             std::abs(c.blue() - band.blue()) > 40;
            }
        return count;
    }
    // The card titled `title`, as the agent reads it (empty when none).
    QJsonObject card(const QString& title) {
        const QJsonDocument list = QJsonDocument::fromJson(callTool("list_tasks").toUtf8());
        for (const QJsonValue& value : list.object().value("cards").toArray()) {
            if (value.toObject().value("title").toString() == title) {
                const QJsonDocument context = QJsonDocument::fromJson(
                    callTool("get_task_context", {{"id", value.toObject().value("id").toString()}}).toUtf8());
                return context.object().value("card").toObject();
            }
        }
        return {};
    }
    QString clipboard() {
        QProcess xclip;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        xclip.setProcessEnvironment(environment);
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        return xclip.waitForFinished(5000) ? QString::fromUtf8(xclip.readAllStandardOutput()) : QString();
    }

    static int reddish(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                count += c.red() > 150 && c.green() < 120 && c.blue() < 120;
            }
        return count;
    }

    // One tool of the program's MCP server; the text of its answer.
    QString callTool(const QString& name, const QJsonObject& arguments = {}) {
        return mcp->callTool(name, arguments);
    }
    QStringList cardTitles() {
        const QJsonDocument reply = QJsonDocument::fromJson(callTool("list_tasks").toUtf8());
        QJsonArray tasks = reply.isObject() ? reply.object().value("cards").toArray() : reply.array();
        QStringList titles;
        for (const QJsonValue& value : tasks)
            titles.append(value.toObject().value("title").toString());
        return titles;
    }

    std::unique_ptr<test::ProgramMcp> mcp;
    QString mainWindow;
    QRect window;
};

inline QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace vantle::test
