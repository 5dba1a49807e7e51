/*
 * Runs a folder chooser through its two ways of asking: the desktop's portal over D-Bus, played by
 * a fake object, and Qt's own file dialog. A case opens the chooser over a shown window on a
 * private bus and compares the answers gathered in a list. A case that wants the portal starts it
 * before it opens the chooser. The fake only records a request when it is called; the case sends
 * the answer later, as a signal from that request's path.
 */
#include "ui/components/FolderChooser.h"
#include "support/PrivateSessionBus.h"
#include "support/TestUtil.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vantle;
using namespace vantle::test;

namespace {

// The desktop's file chooser portal, on the test's own bus: it records
// each request and answers it when the test says.
class FakeFileChooser : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    explicit FakeFileChooser(QDBusConnection bus) : m_bus(std::move(bus)) {}

    struct Request {
        QString parent;
        QString title;
        QVariantMap options;
        QString path;
    };
    QList<Request> requests;

    // Speaks for the newest request, so `requests` must not be empty. The cases use 0 for a
    // choice, 1 for a cancel and 2 for a portal that could not ask.
    void answer(uint response, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(
            requests.last().path, QString::fromLatin1(FolderChooser::kRequestInterface),
            QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
    }

public slots:
    // Reached over the bus, where the slot's name and argument types make up the D-Bus method, so
    // renaming it would break the call. message() is valid only during such a call.
    QDBusObjectPath OpenFile(const QString& parent, const QString& title, const QVariantMap& options) {
        // The request's path as the portal makes it from the caller's name.
        QString sender = message().service().mid(1);
        // An object path allows no dots in its elements. A caller named :1.42 has lost its colon
        // above and becomes 1_42 here.
        sender.replace(u'.', u'_');
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/' +
                             options.value(QStringLiteral("handle_token")).toString();
        requests << Request{parent, title, options, path};
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

class FolderChooserTest : public testing::Test {
protected:
    void SetUp() override {
        // Without the daemon no bus can run, so the case is skipped, not failed. GTEST_SKIP
        // returns from SetUp, so the address below is tested only when the daemon is installed.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        window.resize(900, 600);
        window.show();
    }
    void TearDown() override {
        // Named connections outlive a case; the next case has a bus of its own.
        portal.reset();
        // connectToBus() hands back the open connection when a name is already in use, so both
        // names are given up here.
        QDBusConnection::disconnectFromBus(programName);
        QDBusConnection::disconnectFromBus(portalName);
    }

    // A chooser on the private bus, its answers collected in `chosen`.
    FolderChooser* openChooser() {
        QDBusConnection program = QDBusConnection::connectToBus(bus.address, programName);
        FolderChooser* chooser = FolderChooser::open(&window, QStringLiteral("Choose a folder to index"),
                                                     QStringLiteral("Add"), program);
        QObject::connect(chooser, &FolderChooser::chosen, [this](const QString& path) { chosen << path; });
        return chooser;
    }

    // Starts the portal on the bus.
    FakeFileChooser& startPortal() {
        service = QDBusConnection::connectToBus(bus.address, portalName);
        portal = std::make_unique<FakeFileChooser>(service);
        EXPECT_TRUE(service.registerObject(QString::fromLatin1(FolderChooser::kPath), portal.get(),
                                           QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is registered, so a caller that sees the service
        // can already reach its slot.
        EXPECT_TRUE(service.registerService(QString::fromLatin1(FolderChooser::kService)));
        return *portal;
    }

    // Declared first, because the two names below read its address when they are initialised.
    PrivateSessionBus bus;
    const QString programName = QStringLiteral("program ") + bus.address;
    const QString portalName = QStringLiteral("portal ") + bus.address;
    // QDBusConnection has no default constructor, so this starts as an unconnected one;
    // startPortal() assigns the real one.
    QDBusConnection service{QStringLiteral("none")};
    std::unique_ptr<FakeFileChooser> portal;
    QWidget window;
    QStringList chosen;
};

} // namespace

// With a portal, the desktop's own dialog asks: for one folder, starting
// at home, with the program's title and button; its answer is the folder.
TEST_F(FolderChooserTest, ThePortalAsksForOneFolderFromHome) {
    FakeFileChooser& fake = startPortal();
    // The chooser goes away after its answer; QPointer then turns null, where a plain pointer
    // would dangle.
    QPointer<FolderChooser> chooser = openChooser();
    ASSERT_TRUE(waitUntil([&] { return !fake.requests.isEmpty(); }));
    const FakeFileChooser::Request request = fake.requests.first();
    EXPECT_EQ(request.title, "Choose a folder to index");
    EXPECT_EQ(request.options.value("accept_label").toString(), "Add");
    EXPECT_TRUE(request.options.value("directory").toBool());
    EXPECT_FALSE(request.options.value("multiple").toBool());
    // The folder travels as bytes in the file system's encoding with a zero byte at the end.
    // QByteArray(1, '\0') adds that byte; appending a "\0" literal would add nothing.
    EXPECT_EQ(request.options.value("current_folder").toByteArray(),
              QFile::encodeName(QDir::homePath()) + QByteArray(1, '\0'));
    ASSERT_TRUE(chooser);
    EXPECT_FALSE(chooser->dialog()) << "Qt's dialog beside the desktop's";
    EXPECT_TRUE(window.findChildren<QFileDialog*>().isEmpty());

    spin(100);
    fake.answer(0, {{QStringLiteral("uris"), QStringList{QStringLiteral("file:///srv/My%20Notes")}}});
    ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty(); }));
    EXPECT_EQ(chosen, QStringList({"/srv/My Notes"}));
    EXPECT_TRUE(waitUntil([&] { return chooser.isNull(); })) << "the chooser stays after its answer";
}

// A cancel chooses nothing and opens nothing else; a portal that could
// not ask leaves the choice to Qt's dialog.
TEST_F(FolderChooserTest, APortalThatCannotAskHandsOverToTheDialog) {
    FakeFileChooser& fake = startPortal();
    QPointer<FolderChooser> cancelled = openChooser();
    ASSERT_TRUE(waitUntil([&] { return fake.requests.size() == 1; }));
    fake.answer(1, {});
    // The chooser's end shows that the cancel was handled; only after it do the checks for no
    // dialog and no choice mean anything.
    EXPECT_TRUE(waitUntil([&] { return cancelled.isNull(); }));
    EXPECT_TRUE(window.findChildren<QFileDialog*>().isEmpty());
    EXPECT_TRUE(chosen.isEmpty());

    QPointer<FolderChooser> failed = openChooser();
    ASSERT_TRUE(waitUntil([&] { return fake.requests.size() == 2; }));
    fake.answer(2, {});
    ASSERT_TRUE(waitUntil([&] { return failed && failed->dialog() && failed->dialog()->isVisible(); }));
    EXPECT_EQ(failed->dialog()->directory().canonicalPath().toStdString(),
              QDir::home().canonicalPath().toStdString());
    failed->dialog()->reject();
}

// Without a portal, Qt's folder dialog opens at home, over the window,
// with its size, kind and date columns whole; its choice is the answer.
TEST_F(FolderChooserTest, WithoutAPortalQtsDialogOpensAtHomeWithWholeColumns) {
    const QString home = QDir::homePath();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Notes")));
    QPointer<FolderChooser> chooser = openChooser();
    ASSERT_TRUE(waitUntil([&] { return chooser && chooser->dialog() && chooser->dialog()->isVisible(); }));
    QFileDialog* dialog = chooser->dialog();
    EXPECT_EQ(dialog->parentWidget(), &window);
    EXPECT_EQ(dialog->directory().canonicalPath().toStdString(), QDir(home).canonicalPath().toStdString());
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
    EXPECT_EQ(dialog->windowTitle(), "Choose a folder to index");
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(list);
    // The dialog's file model fills in the background, so the columns are measured only once a row
    // is there. The Notes folder made above ensures there is one.
    ASSERT_TRUE(waitUntil([&] { return list->model() && list->model()->rowCount(list->rootIndex()) > 0; }));
    spin(100);
    QHeaderView* header = list->header();
    for (int column = 1; column < header->count(); ++column) {
        SCOPED_TRACE(column);
        if (header->isSectionHidden(column))
            continue;
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "a cut heading";
        // QTreeView makes sizeHintForColumn() protected while QAbstractItemView has it public,
        // hence the cast.
        EXPECT_GE(header->sectionSize(column),
                  static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column))
            << "cut values";
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                  list->viewport()->width())
            << "past the list's edge";
    }
    EXPECT_GT(header->sectionSize(0), 100) << "no room left for the names";

    // The folder's name typed, then Return.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Notes"));
    QTest::keyClick(name, Qt::Key_Return);
    // No wait is needed: QTest delivers the keys synchronously, so the answer has already come.
    EXPECT_EQ(chosen, QStringList({home + QStringLiteral("/Notes")}));
    // Keys sent outside the event loop: its deletions are run here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());
}

#include "FolderChooserTest.moc"
