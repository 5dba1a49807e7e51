#include "ComposerDrafts.h"

#include "platform/AppPaths.h"
#include "platform/BackgroundPool.h"
#include "platform/Log.h"
#include "platform/SafeFileWriter.h"
#include "store/BoardStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace vantle {

namespace {

// Writes the drafts, or removes the file when there are none.
void writeDrafts(const QString& path, const QByteArray& bytes) {
    try {
        if (bytes.isEmpty())
            QFile::remove(path);
        else
            SafeFileWriter::replace(path, bytes, 0600);
    } catch (const SafeFileWriter::Failure& failure) {
        Log::system(QStringLiteral("[ComposerDrafts] ") + failure.description());
    }
}

// The program's drafts; they go with the application object.
QPointer<ComposerDrafts>& sharedDrafts() {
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

void ComposerDrafts::flushShared() {
    if (sharedDrafts())
        sharedDrafts()->flush();
}

void ComposerDrafts::setDraft(const QString& cardId, const QString& text) {
    if (m_drafts.value(cardId) == text)
        return;
    if (text.isEmpty())
        m_drafts.remove(cardId);
    else
        m_drafts.insert(cardId, text);
    changed();
}

void ComposerDrafts::keepOnly(const std::function<bool(const QString&)>& onBoard) {
    const qsizetype before = m_drafts.size();
    m_drafts.removeIf([&](const QHash<QString, QString>::iterator it) { return !onBoard(it.key()); });
    if (m_drafts.size() != before)
        changed();
}

void ComposerDrafts::followBoard(BoardStore& store) {
    const QPointer<BoardStore> board(&store);
    connect(&store, &BoardStore::reloadApplied, this, [this, board] {
        if (!board || board->openFailureNotice() || m_drafts.isEmpty())
            return;
        keepOnly([&](const QString& cardId) { return board->findCard(cardId).has_value(); });
    });
}

void ComposerDrafts::changed() {
    // Not put off by more typing: at most this long after the first change.
    if (!m_delay.isActive())
        m_delay.start();
}

QByteArray ComposerDrafts::encoded() const {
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
    m_dirty = false;
    m_writing = QtConcurrent::run(BackgroundPool::instance(), writeDrafts, m_path, encoded());
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_dirty)
            startWrite();
    });
    watcher->setFuture(m_writing);
}

void ComposerDrafts::flush() {
    const bool waiting = m_delay.isActive() || m_dirty;
    m_delay.stop();
    m_writing.waitForFinished();
    if (waiting) {
        m_dirty = false;
        writeDrafts(m_path, encoded());
    }
}

} // namespace vantle
