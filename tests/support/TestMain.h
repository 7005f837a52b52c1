#pragma once
// Test entry point: every test program runs with a throwaway home folder (in
// RAM where the machine has a RAM-backed temporary folder: RamTemp.h),
// QStandardPaths test mode, an in-memory credential store, and message boxes
// answered by the mDialog seam (Cancel unless a test queues other answers).
#include "Factories.h"
#include "RamTemp.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "core/mSystemDialog.h"

#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace testenv {
// Points HOME and the XDG folders into `dir` before the application is made.
void isolate(const QString &dir);
// The in-memory credential store installed in App().
mCredentialsMemory *credentials();
// Writes `bytes` to `path`, creating the folders on the way.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Every system dialog nobody queued an answer for is cancelled; the log and queue are emptied.
inline void cancelSystemDialogs()
{
    mSystemDialog::reset();
    mSystemDialog::setAnswerer([](const mSystemDialog::Request &) { return mSystemDialog::Answer{}; });
}
} // namespace testenv

#define HALVORN_TEST_MAIN(TestObject) HALVORN_TEST_MAIN_APP(TestObject, kvJL_logn)

// The same with the application object made as `AppClass` (a kvJL_logn subclass).
#define HALVORN_TEST_MAIN_APP(TestObject, AppClass)                                                                    \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        testenv::useRamTemp();                                                                                         \
        QTemporaryDir home__;                                                                                          \
        testenv::isolate(home__.path());                                                                               \
        AppClass app(argc, argv);                                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        app.setQuitOnLastWindowClosed(false);                                                                          \
        app.setCredentialStore(mCredentials::memory());                                                                \
        installFactories();                                                                                            \
        mDialog::setAnswerer([](const mDialog::Shown &s) { return int(s.buttons.size()) - 1; });                       \
        testenv::cancelSystemDialogs();                                                                                \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
