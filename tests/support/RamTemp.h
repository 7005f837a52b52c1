#pragma once
// Test programs keep their temporary folders (and the throwaway home folder in
// them) on a RAM-backed file system when the machine has one: the databases'
// syncs then cost nothing. Qt Core only, so the store's own tests can use it.
#include <QByteArray>
#include <QCoreApplication>
#include <QtTest>
#include <unistd.h>

namespace testenv {
// Points the temporary folder (TMPDIR, which QDir::tempPath and QTemporaryDir
// follow) at /dev/shm when it can be written; else leaves it as it is. A
// TMPDIR set by the caller is kept (to run the tests on another folder).
inline void useRamTemp()
{
    if (qEnvironmentVariableIsSet("TMPDIR")) return;
    static const char kRam[] = "/dev/shm";
    if (::access(kRam, W_OK | X_OK) == 0) qputenv("TMPDIR", QByteArray(kRam));
}
} // namespace testenv

// QTEST_GUILESS_MAIN with the temporary folder in RAM.
#define HALVORN_STORE_TEST_MAIN(TestObject)                                                                            \
    QTEST_MAIN_WRAPPER(TestObject, testenv::useRamTemp(); QTEST_QAPP_SETUP(QCoreApplication))
