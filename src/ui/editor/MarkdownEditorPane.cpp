/*
 * Ties one text view to one editor session in both directions. Typing and selection changes go
 * from the view to the session's slots; the session's signals come back to sync(), which hands its
 * whole state to the view as one Input, and to syncNotice(), which rebuilds the row above the
 * text. Toolbar buttons and shortcuts call the session, not the view. The constructor makes the
 * view before the find bar and the toolbar, as both take it. m_unstyledNoticeShown holds what the
 * notice last said, so that typing rebuilds the row only when a note crosses the styling limit.
 */
#include "MarkdownEditorPane.h"

#include "EditorFindBar.h"
#include "FloatingMarkdownToolbar.h"
#include "MarkdownTextAttributes.h"
#include "MarkdownTextEditor.h"

#include "ui/components/Appearance.h"
#include "ui/components/Fonts.h"
#include "ui/components/StyledButton.h"
#include "ui/components/Theme.h"
#include "ui/editor/core/EditorGeometry.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace vantle {

const QList<QList<QKeySequence>>& MarkdownEditorPane::commandKeys() {
    using K = QKeySequence;
    // A command is known by its place in the outer list, and the constructor reads its own
    // commands array at the same place, so an entry added or moved here must be added or moved
    // there too. An inner list holds the alternative keys of one command.
    static const QList<QList<QKeySequence>> keys{
        {K(Qt::CTRL | Qt::Key_S)},
        {K(Qt::CTRL | Qt::Key_B)},
        {K(Qt::CTRL | Qt::Key_I)},
        {K(Qt::CTRL | Qt::Key_K)},
        {K(Qt::CTRL | Qt::Key_E)},
        // With Shift held a layout may report the shifted character instead.
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_8), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Asterisk)},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_7), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Ampersand)},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Greater)},
        {K(Qt::CTRL | Qt::ALT | Qt::Key_C)},
        {K(Qt::CTRL | Qt::ALT | Qt::Key_1)},
        {K(Qt::CTRL | Qt::ALT | Qt::Key_2)},
        {K(Qt::CTRL | Qt::ALT | Qt::Key_3)},
    };
    return keys;
}

// The session must outlive the pane: the pane keeps a reference to it, and the toolbar actions and
// shortcuts below hold its bare address.
MarkdownEditorPane::MarkdownEditorPane(MarkdownEditorSession& session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_notice = new QWidget(this);
    auto* noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(16, 8, 16, 8);
    m_noticeLabel = new QLabel(m_notice);
    // The label would otherwise guess the format, and a notice that happens to look like markup
    // would be drawn as rich text.
    m_noticeLabel->setTextFormat(Qt::PlainText);
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->setFont(Fonts::system(13));
    m_keepButton = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact),
                                    QStringLiteral("Keep My Changes"), m_notice);
    m_reloadButton = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact),
                                      QStringLiteral("Reload from Disk"), m_notice);
    m_restoreButton = new StyledButton(ButtonStyle::secondary(ThemedButtonSize::compact),
                                       QStringLiteral("Restore Edits"), m_notice);
    m_restoreButton->setAccessibleDescription(QStringLiteral("Puts the kept words in place of the note's text"));
    noticeRow->addWidget(m_noticeLabel, 1);
    noticeRow->addWidget(m_keepButton);
    noticeRow->addWidget(m_reloadButton);
    noticeRow->addWidget(m_restoreButton);
    column->addWidget(m_notice);
    connect(m_keepButton, &QAbstractButton::clicked, &m_session, &MarkdownEditorSession::keepMyChanges);
    connect(m_reloadButton, &QAbstractButton::clicked, &m_session, &MarkdownEditorSession::reloadFromDisk);
    connect(m_restoreButton, &QAbstractButton::clicked, &m_session, &MarkdownEditorSession::restoreKeptCopy);

    m_editor = new MarkdownTextEditor(this);
    m_editor->setAccessibleName(QStringLiteral("Editor"));
    m_findBar = new EditorFindBar(m_editor, this);
    column->addWidget(m_findBar);
    column->addWidget(m_editor, 1);
    // Direction 0 asks for the bar itself; a positive one means the next match, a negative one the
    // previous. With an empty search field there is nothing to step through, so those open the bar
    // too.
    connect(m_editor, &MarkdownTextEditor::findRequested, this, [this](int direction) {
        if (direction == 0 || m_findBar->field()->text().isEmpty())
            m_findBar->open();
        else if (direction > 0)
            m_findBar->findNext();
        else
            m_findBar->findPrevious();
    });

    MarkdownEditorSession* s = &m_session;
    FloatingMarkdownToolbar::Actions actions;
    actions.onHeading = [s](int level) { s->applyHeading(level); };
    actions.onBold = [s] { s->applyBold(); };
    actions.onItalic = [s] { s->applyItalic(); };
    actions.onInlineCode = [s] { s->applyInlineCode(); };
    actions.onLink = [s] { s->applyLink(); };
    actions.onBullet = [s] { s->applyBulletList(); };
    actions.onNumbered = [s] { s->applyNumberedList(); };
    actions.onTask = [s] { s->applyTask(); };
    actions.onQuote = [s] { s->applyQuote(); };
    actions.onCodeBlock = [s] { s->applyCodeBlock(); };
    // A child of the text view, not of its scrolled area: it stays in place
    // when the text scrolls, and the scroll moves it explicitly.
    m_toolbar = new FloatingMarkdownToolbar(actions, m_editor);
    m_toolbar->hide();

    // In the order of commandKeys(), whose size bounds the loop below: with fewer entries here,
    // the loop would read past the end of this array.
    const std::function<void()> commands[] = {
        [s] { s->saveNow(); },
        [s] { s->applyBold(); },
        [s] { s->applyItalic(); },
        [s] { s->applyLink(); },
        [s] { s->applyInlineCode(); },
        [s] { s->applyBulletList(); },
        [s] { s->applyNumberedList(); },
        [s] { s->applyTask(); },
        [s] { s->applyQuote(); },
        [s] { s->applyCodeBlock(); },
        [s] { s->applyLinePrefix(QStringLiteral("# "), QStringLiteral("Heading")); },
        [s] { s->applyLinePrefix(QStringLiteral("## "), QStringLiteral("Heading")); },
        [s] { s->applyLinePrefix(QStringLiteral("### "), QStringLiteral("Heading")); },
    };
    // Each alternative key gets a shortcut of its own, so the 13 commands make 16 shortcuts and a
    // place in m_shortcuts is not a command's number: places 5 and 6 are both the bullet list, and
    // 7 is the numbered list.
    QList<QKeySequence> allKeys;
    for (int i = 0; i < commandKeys().size(); ++i) {
        for (const QKeySequence& key : commandKeys()[i]) {
            // Window-wide while the pane is on screen, as the open file's
            // commands; the text view lets these keys through.
            auto* shortcut = new QShortcut(key, this, commands[i], Qt::WindowShortcut);
            m_shortcuts << shortcut;
            allKeys << key;
        }
    }
    m_editor->setCommandKeys(allKeys);

    // Connected before the length check below, because slots run in the order they were connected:
    // the session has handled the new text by the time the check reads the session's content.
    connect(m_editor, &MarkdownTextEditor::textEdited, &m_session,
            &MarkdownEditorSession::handleEditorTextChange);
    // Typing can take a note over the length that is styled, or back.
    connect(m_editor, &MarkdownTextEditor::textEdited, this, [this] {
        if (isShownUnstyled() != m_unstyledNoticeShown)
            syncNotice();
    });
    connect(m_editor, &MarkdownTextEditor::selectionEdited, &m_session,
            &MarkdownEditorSession::setEditorSelection);
    connect(m_editor, &MarkdownTextEditor::selectionGeometryChanged, this,
            &MarkdownEditorPane::positionToolbar);
    connect(&m_session, &MarkdownEditorSession::editorChanged, this, &MarkdownEditorPane::sync);
    connect(&m_session, &MarkdownEditorSession::noticeChanged, this, &MarkdownEditorPane::syncNotice);
    // isShownUnstyled() is false during a load, so the notice for a large note can only appear
    // once the load has ended.
    connect(&m_session, &MarkdownEditorSession::loadFinished, this, &MarkdownEditorPane::syncNotice);
    // The notice needs its own call, since its label keeps a resolved colour in its palette and
    // sync() rebuilds the row only when the unstyled state has changed.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] {
        sync();
        syncNotice();
    });
    // The signals report later changes only; the state the session already has is fetched here.
    sync();
    syncNotice();
}

void MarkdownEditorPane::sync() {
    MarkdownTextEditor::Input input;
    input.text = m_session.content();
    input.documentId = m_session.documentId();
    // The view compares texts only when this number differs from the one it last applied. A sync
    // for another reason, such as a new colour scheme, therefore leaves the shown text alone.
    input.revision = m_session.editorRevision();
    input.isEditable = m_session.isEditable();
    input.isLoading = m_session.isLoading();
    input.selection = m_session.editorSelection();
    // When set, the view records the replacement as one undo step and makes it at once, however
    // long it is, instead of building a new document in the background.
    input.undoableRevision = m_session.isUndoableRevision();
    input.scheme = Appearance::shared().scheme();
    m_editor->apply(input);
    // The view reports new selection geometry only on some paths through apply(), so the toolbar
    // is placed here in any case.
    positionToolbar();
    if (isShownUnstyled() != m_unstyledNoticeShown)
        syncNotice();
}

QString MarkdownEditorPane::unstyledNoticeText() {
    return QStringLiteral("This note is large, so it is shown without formatting.");
}

// The limit itself is still styled, as in the highlighter: 200,000 characters are formatted,
// 200,001 are not. During a load the view is blank, so there is no plain look to explain.
bool MarkdownEditorPane::isShownUnstyled() const {
    return !m_session.isLoading() && m_session.content().size() > MarkdownTextAttributes::maximumStyledLength;
}

void MarkdownEditorPane::syncNotice() {
    const MarkdownEditorSession::Notice notice = m_session.notice();
    // The file's own state comes first; a large note's plain look says why
    // when nothing else is to be said.
    const bool fileNotice = notice != MarkdownEditorSession::Notice::none;
    // False while a file notice hides the reason, even for a large note. The callers' comparison
    // then differs each time and this method runs again, with the same result.
    m_unstyledNoticeShown = !fileNotice && isShownUnstyled();
    m_notice->setVisible(fileNotice || m_unstyledNoticeShown);
    m_noticeLabel->setText(m_unstyledNoticeShown ? unstyledNoticeText() : m_session.noticeText());
    const bool removed = notice == MarkdownEditorSession::Notice::removedFromDisk;
    // The two choices belong to a conflict with the disk; other notices show their text without
    // them. Restoring is offered separately, whenever the session says so.
    const bool conflict = removed || notice == MarkdownEditorSession::Notice::changedOnDisk;
    m_keepButton->setVisible(conflict);
    m_reloadButton->setVisible(conflict);
    m_restoreButton->setVisible(m_session.offersRestore());
    // A file gone from disk has nothing to reload: the choice drops the edits.
    m_reloadButton->setText(removed ? QStringLiteral("Discard") : QStringLiteral("Reload from Disk"));
    QPalette p = m_noticeLabel->palette();
    p.setColor(QPalette::WindowText,
               (m_unstyledNoticeShown ? Theme::textSecondary() : Theme::warningText()).resolved());
    m_noticeLabel->setPalette(p);
}

void MarkdownEditorPane::positionToolbar() {
    // In viewport coordinates, and null when no line of the selection could be measured.
    const QRectF selection = m_editor->selectionRect();
    // A match the find panel selected is no selection to format; the bar
    // would cover the line above it.
    if (m_editor->selectedRange().length < 1 || selection.isNull() || m_findBar->isShowingMatch()) {
        m_toolbar->hide();
        return;
    }
    const QWidget* viewport = m_editor->viewport();
    m_toolbar->ensurePolished();
    m_toolbar->layout()->activate(); // fixes its size before it is first shown
    const QSizeF host = m_toolbar->size();
    const QRectF frame = EditorGeometry::toolbarFrame(selection, host, viewport->size(), true);
    // The frame is worked out within the viewport, but the toolbar is a child of the whole text
    // view, so it is moved by the viewport's offset there.
    m_toolbar->setGeometry(frame.translated(viewport->geometry().topLeft()).toRect());
    m_toolbar->show();
    // The viewport is a sibling of the toolbar and would cover it if it were higher in the stack.
    m_toolbar->raise();
}

// The colour is looked up at each paint, so no stored copy has to follow the scheme.
void MarkdownEditorPane::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::surface().resolved());
}

} // namespace vantle
