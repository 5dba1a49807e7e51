#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace vantle {

class BoardStore;

// The run composer's unsent words, one draft per card, kept for when its
// panel opens again, also after a quit or a crash: a change reaches the disk
// within a second (kWriteDelayMs), in one small file of the data folder
// (composer-drafts.json, mode 0600) written whole, elsewhere than the GUI
// thread. An emptied draft is gone; so is the draft of a card the person
// deletes. The draft of a card that left the board otherwise (an agent
// deleted it) is kept as the card inspector keeps its words, in a note
// beside the program's own notes, and a toast says where. A write that
// fails is tried again (kRetryDelayMs) and the words stay in memory
// meanwhile; the person is told, and a quit writes them.
class ComposerDrafts : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 1000;
    static constexpr int kRetryDelayMs = 3000;
    static constexpr const char* kProblemPrefix = "Your unsent messages could not be kept on disk: ";

    explicit ComposerDrafts(QString path, QObject* parent = nullptr);
    // Writes what is still waiting.
    ~ComposerDrafts() override;

    // The program's drafts, in its data folder; read when first asked for.
    static ComposerDrafts& shared();
    // The same kind of store for the words of the board's one-line fields
    // that commit on Return (a column's new title, a new card's title),
    // keyed by field: field-drafts.json, also 0600, written the same way.
    static ComposerDrafts& fields();
    // shared()'s and fields()' flush(), for those that were made.
    static void flushShared();

    const QString& path() const { return m_path; }
    QString draft(const QString& cardId) const { return m_drafts.value(cardId); }
    const QHash<QString, QString>& drafts() const { return m_drafts; }
    // Keeps `text` as the card's draft; an empty text removes it.
    void setDraft(const QString& cardId, const QString& text);
    // Follows `store`'s board: the draft of a card deleted there goes with
    // it; after each reload (not while the board is a stand-in kept in
    // memory), the draft of a card no longer on it is kept in a note.
    void followBoard(BoardStore& store);
    // Tells the person through `store`'s toasts when the drafts cannot be
    // written (once each time writing starts failing).
    void reportFailuresTo(BoardStore& store);
    // Writes what is waiting now and waits for the writes (at quit).
    void flush();
    // Why the last write failed; empty once a write stood.
    const QString& problem() const { return m_problem; }

signals:
    // Writing started failing, for `problem`.
    void writesFailing(const QString& problem);

private:
    void changed();
    void startWrite();
    // The outcome of a write: empty when it stood.
    void wrote(const QString& failure);
    QByteArray encoded() const;
    // After a reload: the drafts of cards gone from the board are kept in
    // notes and dropped here; the others' titles are noted.
    void keepDraftsOfGoneCards();
    void noteTitle(const QString& cardId);

    QString m_path;
    QHash<QString, QString> m_drafts;
    QTimer m_delay;
    QFuture<QString> m_writing;
    // Changed since the write that runs began, or not written for a failure.
    bool m_dirty = false;
    QString m_problem;
    QPointer<BoardStore> m_board;
    // The title of each draft's card as last seen on the board: the card
    // is gone by the time its draft is kept.
    QHash<QString, QString> m_titles;
};

} // namespace vantle
