/*
 * Holds the drafts in a hash and saves the whole hash as one JSON object. A change starts a timer,
 * the timer starts a write on the background pool, and the outcome returns through a future
 * watcher to wrote(), which starts another write if drafts changed meanwhile or sets the timer for
 * a retry after a failure. flush() cuts this short by waiting for the running write and saving the
 * rest on the calling thread. Once followBoard() is called, card deletions and board reloads also
 * remove drafts through setDraft(), so they are saved the same way.
 */
#include "ComposerDrafts.h"

#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/Log.h"
#include "platform/SafeFileWriter.h"
#include "store/BoardStore.h"
#include "store/DeletedCardWords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

namespace {

// Writes the drafts, or removes the file when there are none; why that
// failed, or nothing.
QString writeDrafts(const QString& path, const QByteArray& bytes) {
    // Runs on a pool thread or, from flush(), on the caller's, so it works from its arguments
    // alone. Empty bytes mean there are no drafts.
    try {
        if (bytes.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            return QStringLiteral("Couldn't remove ") + path;
        if (!bytes.isEmpty())
            SafeFileWriter::replace(path, bytes, 0600);
    } catch (const SafeFileWriter::Failure& failure) {
        return failure.description();
    }
    return {};
}

// The program's drafts; they go with the application object.
QPointer<ComposerDrafts>& sharedDrafts() {
    // The pointer turns null when the application object deletes the store, so flushShared() then
    // skips it.
    static QPointer<ComposerDrafts> drafts;
    return drafts;
}

QPointer<ComposerDrafts>& sharedFieldDrafts() {
    static QPointer<ComposerDrafts> drafts;
    return drafts;
}

} // namespace

ComposerDrafts::ComposerDrafts(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {
    m_delay.setSingleShot(true);
    m_delay.setInterval(kWriteDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &ComposerDrafts::startWrite);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that does not parse gives an empty object and so no drafts; values that are not
    // strings read as empty and are skipped.
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QString text = it.value().toString();
        if (!text.isEmpty())
            m_drafts.insert(it.key(), text);
    }
}

ComposerDrafts::~ComposerDrafts() {
    flush();
}

ComposerDrafts& ComposerDrafts::shared() {
    QPointer<ComposerDrafts>& drafts = sharedDrafts();
    if (!drafts)
        drafts = new ComposerDrafts(AppPaths::dataDir() + QStringLiteral("/composer-drafts.json"),
                                    QCoreApplication::instance());
    return *drafts;
}

ComposerDrafts& ComposerDrafts::fields() {
    QPointer<ComposerDrafts>& drafts = sharedFieldDrafts();
    // Deleting the old store flushes it to its own path and nulls the pointer, so the second check
    // makes the new one. References handed out earlier end with the old store.
    const QString path = AppPaths::dataDir() + QStringLiteral("/field-drafts.json");
    // Made anew for another data folder (each test case has its own).
    if (drafts && drafts->path() != path)
        delete drafts.data();
    if (!drafts)
        drafts = new ComposerDrafts(path, QCoreApplication::instance());
    return *drafts;
}

void ComposerDrafts::flushShared() {
    for (QPointer<ComposerDrafts>* drafts : {&sharedDrafts(), &sharedFieldDrafts()}) {
        if (*drafts)
            (*drafts)->flush();
    }
}

void ComposerDrafts::setDraft(const QString& cardId, const QString& text) {
    // A missing draft reads as empty, so clearing one that does not exist starts no write.
    if (m_drafts.value(cardId) == text)
        return;
    if (text.isEmpty()) {
        m_drafts.remove(cardId);
        m_titles.remove(cardId);
    } else {
        m_drafts.insert(cardId, text);
        noteTitle(cardId);
    }
    changed();
}

// Drafts read from disk have no title until a reload finds their card or their text changes; if
// the card is gone before that, the note is named "Untitled task".
void ComposerDrafts::followBoard(BoardStore& store) {
    m_board = &store;
    // Deleted by the person: its unsent words go with it, as the card's own do.
    connect(&store, &BoardStore::cardDeleted, this, [this](const QString& cardId) { setDraft(cardId, QString()); });
    connect(&store, &BoardStore::reloadApplied, this, &ComposerDrafts::keepDraftsOfGoneCards);
}

void ComposerDrafts::noteTitle(const QString& cardId) {
    if (!m_board)
        return;
    // When the card is not found, the title noted earlier stays.
    if (const auto found = m_board->findCard(cardId))
        m_titles.insert(cardId, found->card.title);
}

void ComposerDrafts::keepDraftsOfGoneCards() {
    if (!m_board || m_board->openFailureNotice() || m_drafts.isEmpty())
        return;
    // Collected first, because setDraft() removes entries from the hash being walked.
    QStringList gone;
    for (auto it = m_drafts.cbegin(); it != m_drafts.cend(); ++it) {
        if (m_board->findCard(it.key()))
            noteTitle(it.key());
        else
            gone.append(it.key());
    }
    for (const QString& cardId : gone) {
        const QString text = m_drafts.value(cardId);
        const QString title = m_titles.value(cardId);
        const QString named = title.isEmpty() ? QStringLiteral("Untitled task") : title;
        // Written at once: the words leave the drafts file with this change.
        deletedcardwords::keep(*m_board, cardId, named, deletedcardwords::noteOf(named, text),
                               title.isEmpty() ? QStringLiteral("A card")
                                               : QStringLiteral("\u201C") + title + QStringLiteral("\u201D"),
                               QStringLiteral("Your unsent message to Claude"));
        setDraft(cardId, QString());
    }
}

void ComposerDrafts::reportFailuresTo(BoardStore& store) {
    // The connection lives as long as this object, which may outlast the board.
    const QPointer<BoardStore> board(&store);
    connect(this, &ComposerDrafts::writesFailing, this, [board](const QString& problem) {
        if (board)
            board->showToast(QString::fromLatin1(kProblemPrefix) + problem + QStringLiteral(". Trying again."),
                             ToastMessage::ToastType::error);
    });
}

// Changes at 0, 400 and 900 ms give one write at 1000 ms with all three. A retry already counting
// down is not shortened either.
void ComposerDrafts::changed() {
    // Not put off by more typing: at most this long after the first change.
    if (!m_delay.isActive())
        m_delay.start(kWriteDelayMs);
}

QByteArray ComposerDrafts::encoded() const {
    // Empty bytes, not "{}", tell writeDrafts() to remove the file.
    if (m_drafts.isEmpty())
        return {};
    QJsonObject stored;
    for (auto it = m_drafts.cbegin(); it != m_drafts.cend(); ++it)
        stored.insert(it.key(), it.value());
    return QJsonDocument(stored).toJson(QJsonDocument::Compact);
}

void ComposerDrafts::startWrite() {
    // One write at a time, the newest words last.
    if (m_writing.isRunning()) {
        m_dirty = true;
        return;
    }
    // Cleared before the snapshot, so a later change counts as unsaved. encoded() runs here, not
    // on the pool thread, which therefore does not touch the hash.
    m_dirty = false;
    m_writing = QtConcurrent::run(BackgroundPool::instance(), writeDrafts, m_path, encoded());
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        watcher->deleteLater();
        wrote(watcher->result());
    });
    // Set after connecting, so a write that finishes at once is still reported.
    watcher->setFuture(m_writing);
}

void ComposerDrafts::wrote(const QString& failure) {
    if (failure.isEmpty()) {
        m_problem.clear();
        if (m_dirty)
            startWrite();
        return;
    }
    // A full disk or a refusing folder may take them in a while; meanwhile
    // they are only here, and a quit tries once more.
    m_dirty = true;
    if (!m_delay.isActive())
        m_delay.start(kRetryDelayMs);
    // A retry failing for the same reason is not logged again.
    if (failure != m_problem)
        Log::system(QStringLiteral("[ComposerDrafts] ") + failure);
    // Read before m_problem is overwritten; success clears it, so the signal comes once per run of
    // failures.
    const bool firstFailure = m_problem.isEmpty();
    m_problem = failure;
    if (firstFailure)
        emit writesFailing(m_problem);
}

void ComposerDrafts::flush() {
    // Waiting first keeps an older snapshot from landing on top of the one written below.
    m_writing.waitForFinished();
    // The write that just ended may have failed before its outcome came in.
    const bool waiting =
        m_delay.isActive() || m_dirty || (m_writing.resultCount() > 0 && !m_writing.result().isEmpty());
    m_delay.stop();
    if (waiting) {
        m_dirty = false;
        const QString failure = writeDrafts(m_path, encoded());
        if (!failure.isEmpty())
            Log::system(QStringLiteral("[ComposerDrafts] ") + failure);
    }
}

} // namespace vantle
