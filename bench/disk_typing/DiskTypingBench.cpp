// Typing beside a busy disk: steady keys into a note in the editor pane (its
// session saving as the program does) and into a card's description (the
// inspector's rules over the board's database on disk), each for a few
// seconds while another thread writes big files with a flush after each,
// against the same typing with the disk quiet. Each row is the GUI thread's
// longest stall (a 1 ms timer's longest gap) beside its goal of < 50 ms, with
// the ratio busy/quiet. For reference, the note's saves made on the GUI
// thread, as they were before, beside the same busy disk.
// DISK_TYPING_FILE_MB sets the size of the other program's files (512);
// VANTLE_BENCH_STALL_STACKS prints where the GUI thread was in its stalls.

#include "../common/BareEditorEnvironment.h"
#include "../common/BenchSupport.h"
#include "../common/ProgramBoard.h"
#include "../common/StallStacks.h"

#include "store/BoardStore.h"
#include "ui/board/CardInspectorModel.h"
#include "ui/components/Fonts.h"
#include "ui/editor/MarkdownEditorPane.h"
#include "ui/editor/MarkdownTextEditor.h"
#include "ui/editor/core/EditorScheduler.h"
#include "ui/editor/core/MarkdownEditorSession.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace vantle;

namespace {

constexpr int kTypingMs = 7'000;
constexpr int kKeyEveryMs = 40;
// After the last key: the debounced saves land inside the measure.
constexpr int kSettleMs = 1'500;
constexpr qint64 kBlock = 8 << 20;

// Another program writing files of `megabytes` one after another into
// `folder`, each flushed to disk and then removed, while it lives.
class BusyDisk {
public:
    BusyDisk(const QString& folder, qint64 megabytes) {
        m_thread = std::thread([this, path = QFile::encodeName(folder + "/busy.bin"), bytes = megabytes << 20] {
            const QByteArray block(kBlock, 'x');
            while (!m_stop) {
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0)
                    return;
                for (qint64 done = 0; done < bytes && !m_stop; done += kBlock) {
                    if (::write(fd, block.constData(), size_t(kBlock)) != kBlock)
                        break;
                    m_written += kBlock;
                }
                ::fsync(fd);
                ::close(fd);
                ::unlink(path.constData());
            }
        });
    }
    ~BusyDisk() {
        m_stop = true;
        m_thread.join();
    }
    qint64 writtenMegabytes() const { return m_written >> 20; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_written{0};
    std::thread m_thread;
};

// Runs `key` every kKeyEveryMs for kTypingMs, then the event loop on until
// the saves have landed; the GUI thread's longest stall, in ms.
double typingStallMs(const std::function<void(int)>& key) {
    return bench::longestStallMs([&] {
        int typed = 0;
        QTimer keys;
        keys.setInterval(kKeyEveryMs);
        QObject::connect(&keys, &QTimer::timeout, [&] { key(typed++); });
        keys.start();
        bench::runEventsUntil([&] { return typed * kKeyEveryMs >= kTypingMs; }, kTypingMs * 4);
        keys.stop();
        bench::runEventsUntil([] { return false; }, kSettleMs);
    });
}

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    bench::useTemporaryHome(home.path());
    QApplication app(argc, argv);
    Fonts::installApplicationFont();
    const qint64 fileMegabytes = qEnvironmentVariableIsSet("DISK_TYPING_FILE_MB")
                                     ? qEnvironmentVariableIntValue("DISK_TYPING_FILE_MB")
                                     : 512;

    // ---- The note ----
    const QString folder = home.path() + "/Notes";
    QDir().mkpath(folder);
    const FileEntry note{QStringLiteral("note"), folder, QStringLiteral("note.md"), QStringLiteral("Note"),
                         std::nullopt, 0, 0};
    {
        QFile file(MarkdownEditorSession::pathOf(note));
        if (!file.open(QIODevice::WriteOnly) || file.write("# Note\n\n") < 0) {
            std::fprintf(stderr, "disk_typing_bench: could not write the note\n");
            return 1;
        }
    }
    bench::BareEditorEnvironment environment;
    TimerScheduler scheduler;
    MarkdownEditorSession session(environment, scheduler);
    session.setFileIndex({{note.id, note}}, {});
    MarkdownEditorPane pane(session);
    pane.resize(900, 700);
    pane.show();
    session.selectFile(note);
    bench::runEventsUntil([&] { return !session.isLoading() && !pane.editor()->isLoading(); }, 10'000);
    MarkdownTextEditor* editor = pane.editor();
    editor->setFocus();
    QTextCursor end = editor->textCursor();
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    const auto typeIntoNote = [&](int n) {
        const QChar c = n % 12 == 11 ? QChar(u' ') : QChar(u'a' + n % 26);
        QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c)));
        QApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c)));
    };
    const auto noteSaved = [&](const char* row) {
        bench::runEventsUntil([&] { return !session.isWriting() && !session.isEditorDirty(); }, 60'000);
        if (fileText(MarkdownEditorSession::pathOf(note)) != session.content() || session.content().size() < 100) {
            std::fprintf(stderr, "disk_typing_bench: the typing into the note did not reach its file (%s)\n", row);
            return false;
        }
        return true;
    };

    // ---- The card ----
    const QString columnId = bench::fillFirstColumn(1, 3);
    BoardStore store(false, BoardStoreServices{});
    QCoro::waitFor(store.reload());
    const std::optional<BoardStore::CardLocation> location = store.findCard(QStringLiteral("CARD-000"));
    if (!location || location->columnId != columnId) {
        std::fprintf(stderr, "disk_typing_bench: the board has no card to type into\n");
        return 1;
    }
    CardInspectorModel inspector(store, location->card, scheduler, [] {});
    QString description;
    const auto typeIntoCard = [&](int n) {
        description += n % 12 == 11 ? QChar(u' ') : QChar(u'a' + n % 26);
        inspector.setDescription(description);
    };
    const auto cardSaved = [&](const char* row) {
        bench::runEventsUntil([&] { return !inspector.hasUnsavedEdits(); }, 60'000);
        const std::optional<BoardStore::CardLocation> stored = store.findCard(QStringLiteral("CARD-000"));
        if (!stored || stored->card.description.value_or(QString()) != description) {
            std::fprintf(stderr, "disk_typing_bench: the typing into the card did not reach the board (%s)\n", row);
            return false;
        }
        return true;
    };

    // ---- Quiet, then beside the busy disk ----
    bench::StallStacks stacks;
    session.setSavesInBackground(true);
    stacks.phase("note, quiet");
    const double noteQuiet = typingStallMs(typeIntoNote);
    stacks.phase("card, quiet");
    const double cardQuiet = typingStallMs(typeIntoCard);
    if (!noteSaved("quiet") || !cardSaved("quiet"))
        return 1;
    double noteBusy = 0;
    double cardBusy = 0;
    double noteOnGuiThread = 0;
    qint64 busyMegabytes = 0;
    {
        BusyDisk disk(home.path(), fileMegabytes);
        // The other program's dirty pages build up first.
        bench::runEventsUntil([&] { return disk.writtenMegabytes() >= std::min<qint64>(fileMegabytes, 256); }, 30'000);
        stacks.phase("note, busy");
        noteBusy = typingStallMs(typeIntoNote);
        if (!noteSaved("busy"))
            return 1;
        stacks.phase("card, busy");
        cardBusy = typingStallMs(typeIntoCard);
        if (!cardSaved("busy"))
            return 1;
        session.setSavesInBackground(false);
        stacks.phase("note, busy, saves on the GUI thread");
        noteOnGuiThread = typingStallMs(typeIntoNote);
        if (!noteSaved("busy, on the GUI thread"))
            return 1;
        busyMegabytes = disk.writtenMegabytes();
        stacks.phase("the bench's own disk writer stopping");
    }
    stacks.report(3);

    std::printf("disk_typing_bench: a key every %d ms for %d s; the other program wrote %lld MB in files of %lld MB, "
                "each flushed\n",
                kKeyEveryMs, kTypingMs / 1000, busyMegabytes, fileMegabytes);
    std::printf("disk_typing_bench note, busy disk        longest GUI stall %.1f ms (goal < 50 ms: %s); quiet disk "
                "%.1f ms, ratio %.2f\n",
                noteBusy, noteBusy < 50 ? "met" : "missed", noteQuiet, noteBusy / noteQuiet);
    std::printf("disk_typing_bench                        saves on the GUI thread (as before), busy disk: %.1f ms\n",
                noteOnGuiThread);
    std::printf("disk_typing_bench card description, busy longest GUI stall %.1f ms (goal < 50 ms: %s); quiet disk "
                "%.1f ms, ratio %.2f\n",
                cardBusy, cardBusy < 50 ? "met" : "missed", cardQuiet, cardBusy / cardQuiet);
    return 0;
}
