// The settings window: its keys, texts and theme picker, its height, help
// lines and place on the screen.
#include "DesktopShellFixture.h"

#include "support/LocalServerSupport.h"
#include "support/SettledGrab.h"
#include "support/TestUtil.h"
#include "ui/components/ComponentTestSupport.h"
#include "capture/ShortcutName.h"
#include "capture/ShortcutSettings.h"
#include "ui/components/AppearancePreference.h"
#include "ui/shell/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace vantle;
using namespace vantle::test;

namespace {

TEST_F(DesktopShell, SettingsWindowKeysTextsAndVisibleThemeChoice) {
    Updater& updaterObject = updater->updater();
    for (const auto& [name, key, modifiers] :
         {std::tuple{"Escape", Qt::Key_Escape, Qt::KeyboardModifiers()},
          std::tuple{"Ctrl+W", Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        SCOPED_TRACE(name);
        SettingsWindow settings(updaterObject, defaults);
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        QTest::keyClick(&settings, key, modifiers);
        EXPECT_FALSE(settings.isVisible());
    }

    SettingsWindow settings(updaterObject, defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_EQ(settings.checkNowButton()->text(), "Check Now");
    EXPECT_EQ(settings.automaticChecksBox()->text(), "Automatically check for updates");
    EXPECT_EQ(settings.lastCheckedLabel()->text(), "Last checked: Never");
    const double march5 = QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::utc()).toSecsSinceEpoch();
    QString checked =
        SettingsWindow::lastCheckedText(march5, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc());
    checked.replace(QChar(0x202f), u' '); // locale data differ in the space before PM
    EXPECT_EQ(checked, "Last checked: Mar 5, 2026, 2:07 PM");
    // A check that lands while the window is open shows at once.
    defaults.setNumber(Updater::kLastCheckDateKey, march5);
    EXPECT_TRUE(settings.lastCheckedLabel()->text().startsWith("Last checked: Mar 5, 2026"));

    // The picked segment stands apart from the others, in both appearances.
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        // The palette reaches the window's labels through its events.
        ASSERT_TRUE(test::waitUntil([&] {
            return settings.automaticChecksBox()->palette().color(QPalette::WindowText) ==
                   Theme::textPrimary().resolved(scheme);
        })) << "the labels keep the other appearance's colour";
        const QImage image = settings.grab().toImage();
        auto centreOf = [&](AppearancePreference preference) {
            QAbstractButton* button = settings.appearanceButton(preference);
            return image.pixelColor(button->mapTo(&settings, QPoint(6, button->height() / 2)));
        };
        const QColor picked = centreOf(AppearancePreference::dark);
        const QColor other = centreOf(AppearancePreference::light);
        const int distance = std::abs(picked.red() - other.red()) + std::abs(picked.green() - other.green()) +
                             std::abs(picked.blue() - other.blue());
        EXPECT_GT(distance, 120) << picked.name().toStdString() << " vs " << other.name().toStdString();
    }

    // Picking a theme as a person does, by its segment: Light turns the
    // window light; System follows the desktop, dark or light.
    const auto pick = [&](AppearancePreference preference, ColorScheme shown) {
        QTest::mouseClick(settings.appearanceButton(preference), Qt::LeftButton);
        EXPECT_TRUE(settings.appearanceButton(preference)->isChecked());
        EXPECT_EQ(Appearance::shared().scheme(), shown);
        return test::settledGrab(settings);
    };
    appearance::desktopSchemeChanged(ColorScheme::dark, defaults);
    Appearance::shared().setScheme(ColorScheme::dark);
    const QImage light = pick(AppearancePreference::light, ColorScheme::light);
    EXPECT_EQ(defaults.string(appearance::kPreferenceKey), "light");
    EXPECT_TRUE(light.save(screenshotPath("settings", "theme-light")));
    const QImage systemDark = pick(AppearancePreference::system, ColorScheme::dark);
    EXPECT_TRUE(systemDark.save(screenshotPath("settings", "theme-system")));
    appearance::desktopSchemeChanged(ColorScheme::light, defaults);
    ASSERT_EQ(Appearance::shared().scheme(), ColorScheme::light) << "System follows the desktop";
    const QImage systemLight = test::settledGrab(settings);
    EXPECT_TRUE(systemLight.save(screenshotPath("settings", "theme-system")));
    // Light picked and System on a light desktop look alike but for the
    // segment that is checked.
    EXPECT_NE(systemLight, light);
    appearance::desktopSchemeChanged(ColorScheme::dark, defaults);
    const QImage dark = pick(AppearancePreference::dark, ColorScheme::dark);
    EXPECT_EQ(defaults.string(appearance::kPreferenceKey), "dark");
    EXPECT_NE(dark, systemDark) << "Dark picked looks like System on a dark desktop";
    EXPECT_TRUE(dark.save(screenshotPath("settings", "theme-dark")));
}

TEST_F(DesktopShell, SettingsWindowHeightFollowsItsContent) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    EXPECT_EQ(settings.width(), 480);
    EXPECT_GE(settings.minimumWidth(), 420);
    EXPECT_LE(settings.minimumWidth(), 480);
    EXPECT_GE(settings.height(), 240);
    // No band of empty window below the last group.
    QWidget* last = settings.lastCheckedLabel();
    const int contentBottom = last->mapTo(&settings, QPoint(0, last->height())).y();
    EXPECT_LE(settings.height() - contentBottom, 24 + 16 + 4) << settings.height() << " vs " << contentBottom;
}

// The shortcut's help line and "Last checked" are secondary text.
TEST_F(DesktopShell, SettingsWindowHelpLinesAreSecondary) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::shared().setScheme(scheme);
        QApplication::processEvents();
        for (QLabel* label : {settings.shortcutHelpLabel(), settings.lastCheckedLabel()}) {
            SCOPED_TRACE((label->text() + (scheme == ColorScheme::dark ? " dark" : " light")).toStdString());
            EXPECT_EQ(shownTextColor(label), Theme::textSecondary().resolved(scheme));
        }
    }
    EXPECT_EQ(settings.shortcutHelpLabel()->text(),
              "System-wide shortcut. Opens the snippet capture sheet from any app.");
}

// Keys another program holds put a line under the recorder: the window grows
// to hold it, with every control at least at its own size, and shrinks back
// when the line goes.
TEST_F(DesktopShell, SettingsWindowGrowsForTheRecordersRefusalLine) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const int before = settings.height();
    const auto whole = [&] {
        QStringList cut;
        for (QWidget* widget : settings.findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->isWindow())
                continue;
            const QSize hint = widget->minimumSizeHint();
            if (widget->height() < hint.height() || widget->width() < hint.width())
                cut << QString::fromLatin1(widget->metaObject()->className()) + " " +
                           widget->accessibleName();
            if (auto* label = qobject_cast<QLabel*>(widget);
                label && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                cut << "label " + label->text();
        }
        const QWidget* last = settings.lastCheckedLabel();
        if (last->mapTo(&settings, QPoint(0, last->height())).y() > settings.height())
            cut << "below the window";
        return cut;
    };
    ShortcutSettings::shared().setProblem(ShortcutName::captureSnippet().name,
                                          QStringLiteral("Another program already uses Ctrl+Alt+J."));
    EXPECT_TRUE(waitUntil([&] { return settings.height() > before; }, 3000)) << "the window kept its height";
    test::spin(50);
    EXPECT_EQ(whole().join(" | ").toStdString(), "");
    EXPECT_GE(settings.checkNowButton()->width(), settings.checkNowButton()->sizeHint().width());
    EXPECT_GE(settings.checkNowButton()->height(), settings.checkNowButton()->sizeHint().height());

    ShortcutSettings::shared().setProblem(ShortcutName::captureSnippet().name, QString());
    EXPECT_TRUE(waitUntil([&] { return settings.height() == before; }, 3000)) << settings.height();
    EXPECT_EQ(whole().join(" | ").toStdString(), "");
}

// The window opens centred on the screen, not where the window manager
// would drop a window without a place.
TEST_F(DesktopShell, SettingsWindowIsPlacedInTheScreensCentre) {
    SettingsWindow settings(updater->updater(), defaults);
    settings.centreOnScreen();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const QRect screen = settings.screen()->availableGeometry();
    // Its inside, that is: a frame unknown before the first showing is
    // the window manager's to add around it.
    EXPECT_LE(std::abs(settings.geometry().center().x() - screen.center().x()), 3);
    EXPECT_LE(std::abs(settings.geometry().center().y() - screen.center().y()), 3);
}

} // namespace
