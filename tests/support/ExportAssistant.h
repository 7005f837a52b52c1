#pragma once
// The export assistant answered as a person does, with the choices it starts
// from: the preferences "xfmt", "xpth", "xprv", "xnte" and "xbio". `prepare`
// sets them and names the file the export will write ("export" and the
// format's extension in the folder); `answerNext` clicks through the next
// assistant shown (Next on the options page, then Export).
#include "core/kvJL_logn.h"
#include "export/wind_xprt.h"
#include "formats/mExportText.h"
#include "store/mPrefKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace exportfix {

inline QString prepare(int format, const QString &folder, bool privates = true, bool notes = true, int bio = 0)
{
    Dictionary *prefs = App()->prefs();
    prefs->setValue(mPrefKeys::xfmt, format);
    prefs->setValue(mPrefKeys::xpth, folder);
    prefs->setValue(mPrefKeys::xprv, privates);
    prefs->setValue(mPrefKeys::xnte, notes);
    prefs->setValue(mPrefKeys::xbio, bio);
    const QString path = QDir(folder).filePath(QStringLiteral("export") + mExportText::extension(format));
    QFile::remove(path);
    return path;
}

// Waits for the assistant (a menu command may first bring its window to the
// front) and fails the program when none comes within a few seconds.
inline void answerNext(int tries = 300)
{
    QTimer::singleShot(10, [tries] {
        wind_xprt *shown = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *x = qobject_cast<wind_xprt *>(t); x && x->isVisible()) shown = x;
        if (!shown) {
            if (tries <= 0) qFatal("the export assistant is not shown");
            answerNext(tries - 1);
            return;
        }
        auto *pages = shown->findChild<QStackedWidget *>(QStringLiteral("page_xprt"));
        auto *action = shown->findChild<QPushButton *>(QStringLiteral("btn_xprtBar_0"));
        if (pages->currentIndex() == 0) action->click(); // Next
        action->click();                                 // Export
    });
}

} // namespace exportfix
