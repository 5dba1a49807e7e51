#pragma once

#include "FilesTestSupport.h"

#include "../components/ComponentTestSupport.h"
#include "ui/files/FileTreeOutlineView.h"
#include "ui/files/FilesDetailPane.h"
#include "ui/files/FilesScreenState.h"
#include "ui/files/FilesSidebarPane.h"
#include "ui/files/FilesView.h"
#include "ui/files/OutlineRowDelegate.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>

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

    FilesView& open(ColorScheme scheme = ColorScheme::dark) {
        Appearance::shared().setScheme(scheme);
        view = std::make_unique<FilesView>(*store);
        view->resize(1100, 720);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_TRUE(waitUntil([&] { return view->state().appliedSnapshots() >= 1; }));
        return *view;
    }

    // Waits for the next applied reload.
    void waitForReload(int before) {
        ASSERT_TRUE(waitUntil([&] { return view->state().appliedSnapshots() > before; }));
    }

    FileTreeOutlineView& outline() { return *view->sidebar()->outline(); }
    QModelIndex row(const QString& id) { return outline().outlineModel()->indexOfId(id); }

    std::unique_ptr<FilesView> view;
};

} // namespace vantle::test
