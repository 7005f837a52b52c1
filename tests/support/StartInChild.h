#pragma once
// A whole run of the program's start (App()->open(), then its close) in a
// child process, after `setup` there and `opened` once it opened: the child's
// exit status (1 when the start was fatal or refused) and the messages it
// showed. A child that has not ended after `boundMs` is killed: a start that
// hangs (blocked on a pipe, say) ends as `hung`, never the test run.
#include "TestMain.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

struct Run {
    int status = -1;
    bool hung = false;
    QList<mDialog::Shown> shown;
};

inline Run startInChild(const std::function<void()> &setup, const std::function<void()> &opened = {},
                        int boundMs = 60000)
{
    QTemporaryDir out;
    const QString log = out.filePath(QStringLiteral("shown"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (setup) setup();
        mDialog::resetLog();
        App()->open();
        if (opened) opened();
        QFile f(log);
        if (f.open(QIODevice::WriteOnly)) {
            QDataStream data(&f);
            for (const mDialog::Shown &s : mDialog::shownLog()) data << s.title << s.text << s.info;
        }
        f.close();
        const bool fatal = App()->isFatal();
        App()->close();
        ::_exit(fatal ? 1 : 0);
    }
    Run run;
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (waited.elapsed() > boundMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.hung = true;
            return run;
        }
        QThread::msleep(5);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) {
        QDataStream data(&f);
        while (!data.atEnd()) {
            mDialog::Shown s;
            data >> s.title >> s.text >> s.info;
            run.shown << s;
        }
    }
    return run;
}

} // namespace testenv
