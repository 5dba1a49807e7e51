/*
 * Shows either the open file or an empty state, using two nested stacks: the outer one holds the
 * empty page at index 0 and the file page at index 1, and the empty page holds a "no files" card
 * and a prompt in a stack of its own. Signals from the screen state and its store drive the
 * switching, and each handler reads the current state again instead of relying on signal
 * arguments. The constructor builds every page before it connects anything, because the handlers
 * use widgets made along the way. Adding a folder and creating a file leave through callbacks that
 * may be unset. The file page starts with a read-only preview, which a caller can replace with
 * another editor.
 */
#include "FilesDetailPane.h"

#include "EmptyStateGlyph.h"
#include "FileHeaderBar.h"
#include "FilesScreenState.h"
#include "ui/components/Fonts.h"
#include "ui/components/GlowCardModifier.h"
#include "ui/components/KeyHintChip.h"
#include "ui/components/LabelColor.h"
#include "ui/components/MoveToMenu.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/components/ThemeBinding.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantle {

namespace {

QLabel* textLabel(const QString& text, int size, QFont::Weight weight, const ThemeColor& color,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, so text that looks like markup would be rendered as
    // rich text; this shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(size, weight));
    colorLabel(label, color);
    return label;
}

QLabel* symbolLabel(const QString& symbol, qreal size, QFont::Weight weight, const ThemeColor& color,
                    QWidget* parent) {
    auto* label = new QLabel(parent);
    ThemeBinding::symbol(label, symbol, size, weight, color);
    return label;
}

// A button whose label is a row of widgets (symbol, title, hint or chevron).
class RowButton : public InteractiveButton {
public:
    RowButton(const ButtonStyle& style, QWidget* parent) : InteractiveButton(style, parent) {
        auto* content = new QWidget(this);
        // Mouse events pass through the row and the labels in it, so a press anywhere on the
        // content reaches the button underneath.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row = new QHBoxLayout(content);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(4);
        setContentWidget(content);
    }
    // Widgets added here are reparented to the content widget, whatever parent they were created
    // with, and so let the mouse through as well.
    QHBoxLayout* row() const { return m_row; }

private:
    QHBoxLayout* m_row;
};

} // namespace

FilesDetailPane::FilesDetailPane(FilesScreenState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    auto* empty = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    // The faces float on a soft halo of the surface colour.
    auto* card = new QWidget(empty);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 32, 32, 32);
    // This stack must exist before the two make calls, which use it as parent. The order of adding
    // sets the indexes updateFace() relies on: 0 for the card, 1 for the prompt.
    m_faces = new QStackedWidget(card);
    m_faces->addWidget(makeNoFilesCard());
    m_faces->addWidget(makePrompt());
    cardLayout->addWidget(m_faces);
    card->setGraphicsEffect(new GlowCardModifier(28, card));
    emptyLayout->addWidget(card, 0, Qt::AlignCenter);
    // Order matters here too: updateFile() and showsOpenFile() take index 0 as the empty page and
    // index 1 as the file page.
    m_stack->addWidget(empty);
    m_stack->addWidget(makeFilePage());

    // Shift+Ctrl+N belongs to the window's "New File" command alone: a second
    // owner of the key in one window makes Qt run neither. With one folder
    // without subfolders that command makes the same file the button does.

    connect(&state.store(), &BoardStore::hasAnyFilesChanged, this, [this] { updateFace(); });
    connect(&state, &FilesScreenState::destinationTreeChanged, this, [this] { rebuildNewFileControl(); });
    connect(&state, &FilesScreenState::selectedFileIdChanged, this, [this] { updateFile(); });
    connect(&state, &FilesScreenState::fileDataChanged, this, [this] { updateFile(); });
    connect(&state, &FilesScreenState::loadingChanged, this, [this] { updateFile(); });
    connect(&state, &FilesScreenState::openFileTextChanged, this, [this] {
        if (m_preview)
            m_preview->setPlainText(m_state.openFileText());
    });
    // The glyph is wired both ways: its taps are reported to the screen state, and the state's own
    // signals make it jump or spray.
    connect(&state, &FilesScreenState::glyphJumped, m_promptGlyph, &EmptyStateGlyph::jump);
    connect(&state, &FilesScreenState::glyphSprayed, m_promptGlyph, &EmptyStateGlyph::spray);
    connect(m_promptGlyph, &EmptyStateGlyph::tapped, &state, &FilesScreenState::glyphTapped);
    // Signals only report later changes, so what the state already holds is read once here.
    rebuildNewFileControl();
    updateFace();
    updateFile();
}

QWidget* FilesDetailPane::makeNoFilesCard() {
    auto* card = new QWidget(m_faces);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new EmptyStateGlyph(false, card), 0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("No files yet"), 24, QFont::Bold, Theme::textPrimary(), card),
                      0, Qt::AlignHCenter);
    QLabel* body =
        textLabel(QStringLiteral("Keep reference docs here \u2014 PRDs, meeting notes, specs. Link them to "
                                 "cards on the Board so Claude reads the right context for each task."),
                  14, QFont::Normal, Theme::textSecondary(), card);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    // Equal maximum and minimum fix the width at 380, which gives the word wrap a definite width
    // to break lines at.
    body->setMaximumWidth(380);
    body->setMinimumWidth(380);
    column->addWidget(body, 0, Qt::AlignHCenter);
    // The sum comes to 8, which is added on top of the column's own spacing of 12.
    column->addSpacing(8 - 12 + 12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* addFolder = new StyledButton(ButtonStyle::primary(ThemedButtonSize::regular),
                                       QStringLiteral("Add a folder"), card);
    addFolder->setSymbol(QStringLiteral("plus"));
    connect(addFolder, &QAbstractButton::clicked, this, [this] {
        // The callback is looked up at the time of the click, so it can be set after the pane is
        // built, and a click without one does nothing.
        if (onAddFolder)
            onAddFolder();
    });
    auto* back = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular),
                                  QStringLiteral("Back to Board"), card);
    back->setSymbol(QStringLiteral("square.grid.2x2"));
    connect(back, &QAbstractButton::clicked, this,
            [this] { m_state.store().setPendingSection(AppSection::board); });
    m_backToBoard = back;
    buttons->addWidget(addFolder);
    buttons->addWidget(back);
    column->addLayout(buttons);
    // A layout can only align an item it already contains, so this has to follow addLayout().
    column->setAlignment(buttons, Qt::AlignHCenter);
    return card;
}

QWidget* FilesDetailPane::makePrompt() {
    auto* prompt = new QWidget(m_faces);
    auto* column = new QVBoxLayout(prompt);
    column->setSpacing(24);
    column->setAlignment(Qt::AlignCenter);
    m_promptGlyph = new EmptyStateGlyph(true, prompt);
    m_promptGlyph->setAccessibleName(QStringLiteral("Vantle"));
    column->addWidget(m_promptGlyph, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(textLabel(QStringLiteral("Select a file to start editing"), 16, QFont::Normal,
                               Theme::textSecondary(), prompt),
                     0, Qt::AlignHCenter);
    texts->addSpacing(8);
    // Kept so that rebuildNewFileControl() can append its button below the text each time the
    // folders change.
    m_promptLayout = texts;
    column->addLayout(texts);
    return prompt;
}

// Picks one of three buttons from the destination tree. No folders gives "Add a folder"; exactly
// one folder without children gives a button that creates the file there directly; anything else,
// such as two folders or one folder with a subfolder, gives a button with a folder menu.
void FilesDetailPane::rebuildNewFileControl() {
    if (m_newFileControl) {
        m_newFileControl->hide();
        // deleteLater() waits for the event loop, so the old button is hidden first to keep it
        // from showing beside the new one. The delay also keeps the button alive if this runs
        // inside its own click.
        m_newFileControl->deleteLater();
        m_newFileControl = nullptr;
    }
    QWidget* prompt = m_promptGlyph->parentWidget();
    const QList<DestinationFolder>& tree = m_state.destinationTree();
    if (tree.isEmpty()) {
        auto* add = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::regular),
                                     QStringLiteral("Add a folder"), prompt);
        add->setSymbol(QStringLiteral("plus"));
        connect(add, &QAbstractButton::clicked, this, [this] {
            if (onAddFolder)
                onAddFolder();
        });
        m_newFileControl = add;
    } else if (tree.size() == 1 && tree.first().children.isEmpty()) {
        auto* button = new RowButton(ButtonStyle::secondary(ThemedButtonSize::regular), prompt);
        button->row()->addWidget(
            symbolLabel(QStringLiteral("doc.badge.plus"), 13, QFont::Normal, Theme::textPrimary(), button));
        button->row()->addWidget(
            textLabel(QStringLiteral("New file"), 13, QFont::Medium, Theme::textPrimary(), button));
        button->row()->addWidget(new KeyHintChip(QStringLiteral("\u21E7\u2318N"), button));
        button->setAccessibleName(QStringLiteral("New file"));
        // The path is copied into the click handler, since the tree is only a reference into the
        // state. A change of tree rebuilds the button with a fresh path.
        const QString path = tree.first().absolutePath;
        connect(button, &QAbstractButton::clicked, this, [this, path] {
            if (onCreateFile)
                onCreateFile(path);
        });
        m_newFileControl = button;
    } else {
        auto* button = new RowButton(
            ButtonStyle::menuChrome(MenuChromeTier::secondary, ThemedButtonSize::regular), prompt);
        button->row()->addWidget(
            symbolLabel(QStringLiteral("doc.badge.plus"), 13, QFont::Normal, Theme::textPrimary(), button));
        button->row()->addWidget(
            textLabel(QStringLiteral("New file"), 13, QFont::Medium, Theme::textPrimary(), button));
        button->row()->addWidget(
            symbolLabel(QStringLiteral("chevron.down"), 10, QFont::DemiBold, Theme::textTertiary(), button));
        button->setAccessibleName(QStringLiteral("New file in\u2026"));
        auto* menu = new QMenu(button);
        // The menu is emptied and refilled from the current tree each time it opens, so entries do
        // not pile up.
        connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            menu->clear();
            DestinationMenuItems::addTo(menu, m_state.destinationTree(), std::nullopt,
                                        [this](const DestinationFolder& folder) {
                                            if (onCreateFile)
                                                onCreateFile(folder.absolutePath);
                                        });
        });
        button->setMenu(menu);
        m_newFileControl = button;
    }
    m_promptLayout->addWidget(m_newFileControl, 0, Qt::AlignHCenter);
    updateFace();
}

QWidget* FilesDetailPane::makeFilePage() {
    auto* page = new QWidget(m_stack);
    m_fileLayout = new QVBoxLayout(page);
    m_fileLayout->setContentsMargins(0, 0, 0, 0);
    m_fileLayout->setSpacing(0);
    m_header = new FileHeaderBar(m_state, page);
    m_fileLayout->addWidget(m_header);
    auto* divider = new QWidget(page);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    ThemeBinding::paletteRole(divider, QPalette::Window, Theme::wash());
    m_fileLayout->addWidget(divider);
    m_preview = new QPlainTextEdit(page);
    m_preview->setReadOnly(true);
    m_preview->setFrameShape(QFrame::NoFrame);
    m_preview->setFont(Fonts::system(14));
    m_preview->setContentsMargins(16, 12, 16, 12);
    // With the viewport unfilled and a transparent base colour, the surface painted by
    // paintEvent() shows through behind the text.
    m_preview->viewport()->setAutoFillBackground(false);
    QPalette clear = m_preview->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_preview->setPalette(clear);
    // m_editor is whichever widget fills the editor's place, while m_preview refers only to the
    // built-in one and becomes null once that is replaced.
    m_editor = m_preview;
    m_fileLayout->addWidget(m_preview, 1);
    return page;
}

// Puts `editor` in the current editor's place and takes it over as a child of the file page. The
// widget it replaces is deleted, so callers must not keep using an editor after setting another.
// Null or the editor already in place changes nothing.
void FilesDetailPane::setEditorWidget(QWidget* editor) {
    if (!editor || editor == m_editor)
        return;
    // The layout hands back the old item; it is ours to delete.
    delete m_fileLayout->replaceWidget(m_editor, editor);
    m_editor->deleteLater();
    // The preview is about to be deleted; the handler for openFileTextChanged tests this pointer
    // before writing to it.
    m_preview = nullptr;
    editor->setParent(m_fileLayout->parentWidget());
    // Changing a widget's parent hides it, so it has to be shown again.
    editor->show();
    m_editor = editor;
}

void FilesDetailPane::updateFace() {
    const bool prompt = m_state.store().hasAnyFiles();
    m_faces->setCurrentIndex(prompt ? 1 : 0);
}

// Remembers an entry that updateFile() can fall back on once the state no longer has the file; an
// empty value drops it.
void FilesDetailPane::setRemovedOpenFile(const std::optional<FileEntry>& entry) {
    m_removedOpenFile = entry;
    updateFile();
}

void FilesDetailPane::updateFile() {
    std::optional<FileEntry> file = m_state.openFile();
    // The state's own file comes first. The remembered entry counts only while its id is still the
    // selected one, so selecting another file never brings it up.
    if (!file && m_removedOpenFile && m_state.selectedFileId() == m_removedOpenFile->id)
        file = m_removedOpenFile;
    // The note open last time is shown loading from the start, so a click
    // and keys meant for it land in its editor, which keeps them.
    const QWidget* focus = QApplication::focusWidget();
    // Read before the page switch, because hiding the page would move the focus away and lose the
    // answer.
    const bool fileHadKeys = showsOpenFile() && focus && m_stack->currentWidget()->isAncestorOf(focus);
    // The condition groups as (file or awaiting) ? 1 : 0. While a file is awaited the file page
    // can therefore show with an empty entry in the header.
    m_stack->setCurrentIndex(file || m_state.awaitsOpenFile() ? 1 : 0);
    m_header->setEntry(file);
    updateFace();
    // Sent last, once the stacks and header are up to date, and only when focus was inside the
    // file page and that page has just given way to the empty one.
    if (fileHadKeys && !showsOpenFile())
        emit openFileKeysLost();
}

QLabel* FilesDetailPane::fileTitle() const {
    return m_header->title();
}

bool FilesDetailPane::showsOpenFile() const {
    return m_stack->currentIndex() == 1;
}

// The inner stack keeps its index even while the file page covers it, so the outer page is checked
// first.
bool FilesDetailPane::showsNoFilesCard() const {
    return !showsOpenFile() && m_faces->currentIndex() == 0;
}

void FilesDetailPane::paintEvent(QPaintEvent*) {
    // The colour is resolved on each paint, not stored, so a repaint picks up the theme's current
    // surface.
    QPainter(this).fillRect(rect(), Theme::surface().resolved());
}

} // namespace vantle
