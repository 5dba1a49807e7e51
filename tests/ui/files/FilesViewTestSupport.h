#pragma once

#include "FilesTestSupport.h"

#include "../components/ComponentTestSupport.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/files/FileTreeOutlineView.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesSidebarPane.h"
#include "ui/files/FilesView.h"
#include "ui/files/OutlineRowDelegate.h"
#include "ui/shell/FilesSection.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace vantle::test {

// The accessible names of a menu's entries, as a user reads them: "&&" is
// a "&", a lone "&" only marks the mnemonic.
inline QStringList shownTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << QAccessible::queryAccessibleInterface(menu)
                         ->child(menu->actions().indexOf(action))
                         ->text(QAccessible::Name);
    }
    return texts;
}

// The files screen at its designed size over a store with one vault.
class FilesViewFixture : public FilesFixture {
public:
    void SetUp() override {
        FilesFixture::SetUp();
        setUpLook();
    }

    // With `withEditor` the screen is the program's files section, whose
    // open file shows in the markdown editor; without, its plain preview.
    FilesView& open(ColorScheme scheme = ColorScheme::dark, bool withEditor = false) {
        Appearance::shared().setScheme(scheme);
        if (withEditor) {
            auto section = std::make_unique<FilesSection>(*store);
            view = section->filesView();
            host = std::move(section);
        } else {
            auto files = std::make_unique<FilesView>(*store);
            view = files.get();
            host = std::move(files);
        }
        host->resize(1100, 720);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        EXPECT_TRUE(waitUntil([&] { return view->state().appliedSnapshots() >= 1; }));
        return *view;
    }

    // Waits for the next applied reload.
    void waitForReload(int before) {
        ASSERT_TRUE(waitUntil([&] { return view->state().appliedSnapshots() > before; }));
    }

    // Saves the screen (or `widget`) as build/screenshots/files-<state>-<scheme>.png,
    // once an open note's text is styled: the styling lands after the text.
    QImage saveScreenshot(const QString& state, QWidget* widget = nullptr) {
        if (auto* editor = view->findChild<MarkdownTextEditor*>(); editor && editor->isVisible()) {
            EXPECT_TRUE(waitUntil([&] {
                const QTextBlock first = editor->document()->firstBlock();
                return !editor->isLoading() && first.layout() && !first.layout()->formats().isEmpty();
            })) << "the open note's text was never styled";
        }
        test::spin(60);
        const QImage image = (widget ? widget : view.data())->grab().toImage();
        saveImage(image, state);
        return image;
    }
    // Saves `image` as build/screenshots/files-<state>-<scheme>.png.
    static void saveImage(const QImage& image, const QString& state) {
        const QString dir =
            qEnvironmentVariable("VANTLE_TEST_SOURCE_DIR") + QStringLiteral("/build/screenshots/");
        QDir().mkpath(dir);
        const QString scheme = Appearance::shared().scheme() == ColorScheme::dark ? "dark" : "light";
        const QString path = dir + QStringLiteral("files-%1-%2.png").arg(state, scheme);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    FileTreeOutlineView& outline() { return *view->sidebar()->outline(); }
    QModelIndex row(const QString& id) { return outline().outlineModel()->indexOfId(id); }

    std::unique_ptr<QWidget> host; // the files view, or the section holding it
    QPointer<FilesView> view;
};

} // namespace vantle::test
