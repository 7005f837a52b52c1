#pragma once
// Processes killed (SIGKILL) at chosen points of their writes, as a crash or a
// power loss stops them: `killedChild` runs work in a child that dies by the
// kill; inside it, `killOnFirstWriteInto` and `killAfterCommitPoint` make the
// engine's own writes kill it.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace crashfix {

// Runs `work` in a child process that is killed (SIGKILL) while it works: by
// itself (in `work`, or when it returns), else by this process after `killAfterMs`.
// True when the child died by the kill.
template <class Work>
inline bool killedChild(Work work, int killAfterMs = -1)
{
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        work();
        if (killAfterMs < 0) ::raise(SIGKILL);
        for (;;) ::pause();
    }
    if (killAfterMs >= 0) {
        QThread::msleep(killAfterMs);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (waited.elapsed() > 60000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false; // hung: not killed by its own work
        }
        QThread::msleep(5);
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// In a child: the engine's file writes go through these, and the first write
// into the database file `g_target` (not its journal) kills the process: a
// change over several files dies once the files before it were written.
inline ino_t g_target = 0;
inline sqlite3_syscall_ptr g_pwrite = nullptr, g_pwrite64 = nullptr, g_write = nullptr;
inline void killIfTarget(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_ino == g_target) ::raise(SIGKILL);
}
inline ssize_t killingPwrite(int fd, const void *b, size_t n, off_t o)
{
    killIfTarget(fd);
    return reinterpret_cast<ssize_t (*)(int, const void *, size_t, off_t)>(g_pwrite)(fd, b, n, o);
}
inline ssize_t killingPwrite64(int fd, const void *b, size_t n, off_t o)
{
    killIfTarget(fd);
    return reinterpret_cast<ssize_t (*)(int, const void *, size_t, off_t)>(g_pwrite64)(fd, b, n, o);
}
inline ssize_t killingWrite(int fd, const void *b, size_t n)
{
    killIfTarget(fd);
    return reinterpret_cast<ssize_t (*)(int, const void *, size_t)>(g_write)(fd, b, n);
}
inline void killOnFirstWriteInto(const QString &file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0) return;
    g_target = info.st_ino;
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    const auto hook = [vfs](const char *name, sqlite3_syscall_ptr &saved, sqlite3_syscall_ptr mine) {
        saved = vfs->xGetSystemCall(vfs, name);
        if (saved) vfs->xSetSystemCall(vfs, name, mine);
    };
    hook("pwrite", g_pwrite, reinterpret_cast<sqlite3_syscall_ptr>(&killingPwrite));
    hook("pwrite64", g_pwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&killingPwrite64));
    hook("write", g_write, reinterpret_cast<sqlite3_syscall_ptr>(&killingWrite));
}

// In a child: the first removal of a journal after the removal of a
// super-journal kills the process. A change over several files dies right
// after its commit point (the engine deletes the super-journal there), its
// journals still beside the files.
inline sqlite3_syscall_ptr g_unlink = nullptr;
inline bool g_committed = false;
inline int killingUnlink(const char *path)
{
    const QByteArray name(path);
    if (g_committed && name.endsWith("-journal")) ::raise(SIGKILL);
    if (name.contains("-mj")) g_committed = true;
    return reinterpret_cast<int (*)(const char *)>(g_unlink)(path);
}
inline void killAfterCommitPoint()
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    g_unlink = vfs->xGetSystemCall(vfs, "unlink");
    if (g_unlink) vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&killingUnlink));
}

} // namespace crashfix
