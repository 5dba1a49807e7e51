/*
 * Puts a SQLite VFS in front of the default one so that tests can see how code behaves when disk
 * syncs are slow. The constructor registers the wrapper as default; open() then gives SQLite a
 * file object whose methods forward to the real file, and only sync() adds a delay and a count.
 * The state lives in statics and globals, so keep one instance alive at a time. Connections opened
 * through it must be closed before it is destroyed, since they keep using its VFS.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vantle::dbtest {

// While it lives, every connection opened without a named VFS goes through
// one whose disk syncs take `delay` each: a slow disk, as a busy machine or a
// network folder has. It counts the syncs.
class SlowSyncVfs {
public:
    explicit SlowSyncVfs(std::chrono::milliseconds delay);
    ~SlowSyncVfs();
    // SQLite holds the address of m_vfs while it is registered, so the object must stay where it
    // is.
    SlowSyncVfs(const SlowSyncVfs&) = delete;
    SlowSyncVfs& operator=(const SlowSyncVfs&) = delete;

    // Counts from the latest construction, over all files opened through the wrapper.
    int syncs() const { return s_syncs.load(); }

private:
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);

    sqlite3_vfs m_vfs{};
    static inline sqlite3_vfs* s_real = nullptr;
    static inline std::chrono::milliseconds s_delay{};
    static inline std::atomic<int> s_syncs{0};
};



namespace slowsync {

// The wrapping file: ours first, the real one right behind it.
struct File {
    // Must stay the first member: SQLite knows only a sqlite3_file pointer, and real() casts that
    // back to File.
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

inline std::chrono::milliseconds g_delay{};
inline std::atomic<int>* g_syncs = nullptr;

inline int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), out, n, at); }
inline int write(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xWrite(real(f), in, n, at);
}
inline int truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
inline int sync(sqlite3_file* f, int flags) {
    // Counted before the sleep, so a test can see a sync that is still in progress. The real sync
    // follows, so durability is unchanged.
    ++*g_syncs;
    std::this_thread::sleep_for(g_delay);
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
inline int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
inline int unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
inline int checkReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
inline int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int deviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
inline int shmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
inline void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int shmUnmap(sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); }
inline int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return real(f)->pMethods->xFetch(real(f), at, n, out); }
inline int unfetch(sqlite3_file* f, sqlite3_int64 at, void* page) { return real(f)->pMethods->xUnfetch(real(f), at, page); }

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 announces
// the shared-memory methods, which WAL mode needs, and the fetch pair.
inline const sqlite3_io_methods kMethods{3,        close,    read,          write,       truncate, sync,
                                  fileSize, lock,     unlock,        checkReservedLock,     fileControl,
                                  sectorSize, deviceCharacteristics, shmMap,      shmLock,  shmBarrier,
                                  shmUnmap, fetch,    unfetch};

} // namespace slowsync

inline SlowSyncVfs::SlowSyncVfs(std::chrono::milliseconds delay) {
    // Look up the default before registering, or this would find the wrapper and open() would call
    // itself.
    s_real = sqlite3_vfs_find(nullptr);
    s_delay = delay;
    s_syncs = 0;
    slowsync::g_delay = delay;
    slowsync::g_syncs = &s_syncs;
    // The copy keeps the real VFS's other functions and its application data, so deleting files,
    // locating paths and the like work as before.
    m_vfs = *s_real;
    m_vfs.zName = "slow-sync";
    // SQLite allocates this many bytes per file, enough for the wrapper with the real file object
    // behind it.
    m_vfs.szOsFile = int(sizeof(slowsync::File)) + s_real->szOsFile;
    m_vfs.xOpen = &SlowSyncVfs::open;
    m_vfs.pNext = nullptr;
    sqlite3_vfs_register(&m_vfs, 1);
}

inline SlowSyncVfs::~SlowSyncVfs() {
    sqlite3_vfs_unregister(&m_vfs);
    // Registering the real VFS again makes it the default for later connections.
    sqlite3_vfs_register(s_real, 1);
}

inline int SlowSyncVfs::open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapper = reinterpret_cast<slowsync::File*>(file);
    // One File past the start is where the space reserved for the real file begins.
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    const int rc = s_real->xOpen(s_real, name, wrapper->real, flags, outFlags);
    // SQLite calls xClose after a failed open if the methods are set, so they are set only when
    // the real file has its own to forward to.
    wrapper->base.pMethods = wrapper->real->pMethods ? &slowsync::kMethods : nullptr;
    return rc;
}

} // namespace vantle::dbtest
