#include "MenuCommands.h"

#include "FocusedTextCommands.h"

#include "store/BoardStore.h"
#include "ui/components/TypingHold.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace vantle {

namespace {

// A Ctrl+N as the window appears waits for the board's columns; after a
// failed load the store has said why.
QCoro::Task<void> openComposerOnceLoaded(QPointer<BoardStore> store) {
    bool loaded = false;
    {
        QCoro::Task<bool> loading = store->untilLoaded();
        loaded = co_await loading;
    }
    if (store && loaded)
        store->openComposer();
}

} // namespace

MenuCommands::MenuCommands(ShellContext context, Hooks hooks, QObject* parent)
    : QObject(parent), m_context(context), m_hooks(std::move(hooks)) {
    connect(&m_context.store, &BoardStore::activeSectionChanged, this, &MenuCommands::refreshEnabled);
}

QAction* MenuCommands::add(QMenu* menu, const QString& title, const QKeySequence& key,
                           std::function<void()> run, Scope scope) {
    auto* action = menu->addAction(title);
    action->setShortcut(key);
    // Commands of the program act from each of its windows; the others from
    // the main window, whatever widget inside it has the focus.
    action->setShortcutContext(scope == Scope::application ? Qt::ApplicationShortcut : Qt::WindowShortcut);
    if (scope == Scope::application)
        m_applicationActions.append(action);
    if (run)
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    else
        action->setEnabled(false);
    m_actions.append(action);
    return action;
}

QAction* MenuCommands::action(const QString& title) const {
    for (QAction* action : m_actions) {
        if (action && QString(action->text()).remove(u'&') == title)
            return action;
    }
    return nullptr;
}

QList<QAction*> MenuCommands::living(const QList<QPointer<QAction>>& actions) {
    QList<QAction*> alive;
    for (QAction* action : actions) {
        if (action)
            alive.append(action);
    }
    return alive;
}

void MenuCommands::forgetGoneActions() {
    const auto gone = [](const QPointer<QAction>& action) { return action.isNull(); };
    m_actions.removeIf(gone);
    m_fileActions.removeIf(gone);
    m_applicationActions.removeIf(gone);
    m_textActions.removeIf([](const auto& entry) { return entry.first.isNull(); });
}

void MenuCommands::populate(QMenuBar* bar) {
    forgetGoneActions();
    BoardStore& store = m_context.store;
    using Kind = BoardStore::FileCommand::Kind;

    // The menus' own texts, with the mnemonics that open them with Alt.
    QMenu* app = bar->addMenu(QStringLiteral("va&ntle"));
    const Scope everywhere = Scope::application;
    add(app, QStringLiteral("&About vantle"), {}, m_hooks.openAbout, everywhere);
    add(app, QStringLiteral("Check for &Updates\u2026"), {}, m_hooks.checkForUpdates, everywhere);
    app->addSeparator();
    add(app, QStringLiteral("&Settings\u2026"), QKeySequence(QStringLiteral("Ctrl+,")), m_hooks.openSettings,
        everywhere);
    app->addSeparator();
    add(app, QStringLiteral("&Quit vantle"), QKeySequence(QStringLiteral("Ctrl+Q")), m_hooks.quit, everywhere);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&New Card"), QKeySequence(QStringLiteral("Ctrl+N")), [&store] {
        // The title typed next belongs to the composer, which may be a
        // section away: the column that opens it claims the keys, and takes
        // them once it has the focus.
        TypingHold::shared().holdWhile([&store] { return openComposerOnceLoaded(&store); });
    });
    add(file, QStringLiteral("New &File"), QKeySequence(QStringLiteral("Ctrl+Shift+N")), [&store] {
        // What is typed next belongs to the new note, which takes it once
        // it is open; without a note the keys go where the focus is.
        TypingHold::shared().holdWhile([&store] { return store.createFile(); });
    });
    file->addSeparator();
    add(file, QStringLiteral("&Add Folder\u2026"), QKeySequence(QStringLiteral("Ctrl+Shift+O")), m_hooks.chooseFolder);
    file->addSeparator();
    const struct {
        const char* title;
        const char* key;
        Kind kind;
    } fileCommands[] = {
        {"&Rename", "Ctrl+R", Kind::rename},
        {"Move to &Trash", "Ctrl+Backspace", Kind::trash},
        {"Show in File &Manager", "Ctrl+Shift+R", Kind::reveal},
        {"New F&older", "Ctrl+Alt+N", Kind::newFolder},
    };
    for (const auto& command : fileCommands) {
        const Kind kind = command.kind;
        m_fileActions.append(add(file, QString::fromUtf8(command.title), QKeySequence(QString::fromUtf8(command.key)),
                                 [&store, kind] { store.issueFileCommand(kind); }));
    }

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    using Text = FocusedTextCommands::Command;
    const struct {
        const char* title;
        Text command;
        bool separatorAfter;
    } textCommands[] = {
        {"&Undo", Text::undo, false}, {"&Redo", Text::redo, true},     {"Cu&t", Text::cut, false},
        {"&Copy", Text::copy, false}, {"&Paste", Text::paste, false}, {"Select &All", Text::selectAll, true},
        {"&Find in File", Text::find, true},
    };
    for (const auto& item : textCommands) {
        const Text command = item.command;
        QAction* action = add(edit, QString::fromUtf8(item.title), FocusedTextCommands::key(command), [this, command] {
            // Pressed once the menu has closed and the text has the keys again.
            QTimer::singleShot(0, qApp, [command, target = QPointer<QWidget>(textTarget())] {
                if (target)
                    FocusedTextCommands::run(command, target);
            });
        });
        m_textActions.append({action, command});
        if (item.separatorAfter)
            edit->addSeparator();
    }
    connect(qApp, &QApplication::focusChanged, this, &MenuCommands::focusChanged, Qt::UniqueConnection);
    connect(edit, &QMenu::aboutToShow, this, &MenuCommands::refreshTextActions);
    add(edit, QStringLiteral("Capture &Snippet"), {}, m_hooks.captureSelection, everywhere);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    add(view, QStringLiteral("&Board"), QKeySequence(QStringLiteral("Ctrl+1")),
        [&store] { store.setPendingSection(AppSection::board); });
    add(view, QStringLiteral("&Files"), QKeySequence(QStringLiteral("Ctrl+2")),
        [&store] { store.setPendingSection(AppSection::files); });
    view->addSeparator();
    add(view, QStringLiteral("&Search Files"), QKeySequence(QStringLiteral("Ctrl+F")), [&store] {
        // What is typed next goes to the search field once the Files
        // screen is there to take it.
        TypingHold::shared().begin();
        store.setPendingSection(AppSection::files);
        store.requestFileSearchFocus();
    });
    view->addSeparator();
    add(view, QStringLiteral("Move Column &Left"), QKeySequence(QStringLiteral("Ctrl+Alt+Left")),
        [&store] { store.moveSelectedCardColumn(-1); });
    add(view, QStringLiteral("Move Column &Right"), QKeySequence(QStringLiteral("Ctrl+Alt+Right")),
        [&store] { store.moveSelectedCardColumn(+1); });

    refreshEnabled();
    refreshTextActions();
}

bool MenuCommands::isMenu(const QWidget* widget) {
    return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget);
}

void MenuCommands::focusChanged(QWidget*, QWidget* now) {
    if (now && !isMenu(now))
        m_textFocus = now;
    refreshTextActions();
}

QWidget* MenuCommands::textTarget() const {
    QWidget* focus = QApplication::focusWidget();
    // The menu bar takes the focus while Alt or F10 opens a menu; it gives
    // it back as the menu closes.
    if (focus && isMenu(focus))
        return m_textFocus;
    return focus;
}

void MenuCommands::refreshTextActions() {
    const QWidget* focus = textTarget();
    for (const auto& [action, command] : std::as_const(m_textActions)) {
        if (action)
            action->setEnabled(FocusedTextCommands::canRun(command, focus));
    }
}

void MenuCommands::refreshEnabled() {
    const bool files = m_context.store.activeSection() == AppSection::files;
    for (QAction* action : std::as_const(m_fileActions)) {
        if (action)
            action->setEnabled(files);
    }
}

} // namespace vantle
