#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vantle {

class BoardStore;

// The run composer's unsent words, one draft per card, kept for when its
// panel opens again, also after a quit or a crash: a change reaches the disk
// within a second (kWriteDelayMs), in one small file of the data folder
// (composer-drafts.json, mode 0600) written whole, elsewhere than the GUI
// thread. An emptied draft is gone; so is the draft of a card that left the
// board. The words stay in memory while a write fails.
class ComposerDrafts : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 1000;

    explicit ComposerDrafts(QString path, QObject* parent = nullptr);
    // Writes what is still waiting.
    ~ComposerDrafts() override;

    // The program's drafts, in its data folder; read when first asked for.
    static ComposerDrafts& shared();
    // shared()'s flush(), when it was made.
    static void flushShared();

    const QString& path() const { return m_path; }
    QString draft(const QString& cardId) const { return m_drafts.value(cardId); }
    // Keeps `text` as the card's draft; an empty text removes it.
    void setDraft(const QString& cardId, const QString& text);
    // Drops the drafts of cards for which `onBoard` is false.
    void keepOnly(const std::function<bool(const QString& cardId)>& onBoard);
    // Drops drafts of cards gone from `store`'s board after each reload (not
    // while the board is a stand-in kept in memory).
    void followBoard(BoardStore& store);
    // Writes what is waiting now and waits for the writes (at quit).
    void flush();

private:
    void changed();
    void startWrite();
    QByteArray encoded() const;

    QString m_path;
    QHash<QString, QString> m_drafts;
    QTimer m_delay;
    QFuture<void> m_writing;
    // Changed since the write that runs began.
    bool m_dirty = false;
};

} // namespace vantle
