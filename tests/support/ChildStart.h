#pragma once
// A whole run of the program's start in a child process, for a start that
// ends the application object's run (a fatal alert) or must not touch this
// process's: `childstart::run(setup, opened)` runs `setup`, the open, then
// `opened` in a child and hands back its exit status (1 after a fatal alert)
// and the messages it showed.
#include "TestMain.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace childstart {

struct Run {
    int status = -1;
    QList<mDialog::Shown> shown;
};

inline Run run(const std::function<void()> &setup, const std::function<void()> &opened = {})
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
    int status = 0;
    ::waitpid(pid, &status, 0);
    Run run;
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

} // namespace childstart
