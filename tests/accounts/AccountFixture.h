#pragma once
// Accounts for the login window's tests: the application opened on a fresh
// data folder, accounts and their rows written straight into the files, and
// the refresh timers run by hand.
#include "AccountFiles.h"
#include "SessionFixture.h"

#include "accounts/wind_logn.h"
#include "accounts/wind_pwrd.h"
#include "controls/rbc_efldPass.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace accountfix {

inline QByteArray md5(const QString &text) { return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5); }

inline void run(const QString &file, const QString &sql, const QVariantList &values = {})
{
    dbfix::exec(file, sql, values);
}

// Empties every table but the built-in categories.
inline void wipeRows()
{
    run(App()->path2User(), "delete from logn");
    for (const char *t : {"main", "immu"}) run(App()->path2Main(), QStringLiteral("delete from %1").arg(t));
    run(App()->path2Main(), "delete from clas where ownr<>0");
    run(App()->path2Note(), "delete from kvJL");
    for (const char *t : {"gnrl", "medi", "refr"}) run(App()->path2Biod(), QStringLiteral("delete from %1").arg(t));
}

// An account row as the login window writes one; an empty question leaves no recovery.
inline void addAccount(qint32 id, const QString &user, const QString &password, const QString &question = {},
                       const QString &answer = {}, bool hide = false)
{
    mDatabase db(App()->path2User());
    QVERIFY(db.connect());
    QVERIFY(db.insert(mSchema::kLogn, {"id", "pnom", "snom", "user", "pwd", "sask", "sans", "hide", "vers"},
                      {id, "Ann", "Lee", mDatabase::text(user), md5(password), mDatabase::text(question),
                       question.isEmpty() ? QVariant(QByteArray()) : QVariant(md5(answer)), hide ? 1 : 0,
                       mDatabase::text("1.0")}));
}

// One row of `id` in each of the eight tables (an entry, a note, an
// immunisation row, a category, the three bio-data rows and the account).
inline void addRows(qint32 id)
{
    const QString m = App()->path2Main();
    // Keys derived from the id, wrapping like the program's 32-bit keys.
    const qint32 key = qint32(quint32(id) * 10u), clasKey = qint32(quint32(key) + 1000u);
    run(m, "insert into main (id, ownr, desc, hide) values (?, ?, 'entry', 0)", {key, id});
    run(m, "insert into immu (id, ownr, name) values (?, ?, 'shot')", {key, id});
    run(m, "insert into clas (id, ownr, name) values (?, ?, 'mine')", {clasKey, id});
    run(App()->path2Note(), "insert into kvJL (id, ownr, main, desc, hide) values (?, ?, ?, 'note', 0)",
        {key, id, key});
    for (const char *t : {"gnrl", "medi", "refr"})
        run(App()->path2Biod(), QStringLiteral("insert into %1 (id) values (?)").arg(t), {id});
}

// How many rows `id` has in each file, as "logn biod note main immu clas".
inline QString rowCounts(qint32 id) { return accountfiles::counts(App()->accountFiles(), id); }

// Runs a pending refresh now; fails when none was asked for.
inline void refresh(wind_logn &w)
{
    QVERIFY(w.timr_updt()->isActive());
    w.timr_updt()->stop();
    w.timr_updt_Action();
}

// What the person does in the next password prompt: types `first` and
// `second`, then Confirm (or Cancel). `seen` gets the prompt's first label and
// whether Confirm was enabled before the button was pressed.
struct PromptAnswer {
    QString first{}, second{};
    bool confirm = true;
    QString label{};
    bool confirmEnabled = false;
    bool shown = false;
    bool stayedOpen = false; // still open after Confirm (a refused password)
};

inline void answerNextPrompt(PromptAnswer *a)
{
    QTimer::singleShot(0, qApp, [a] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *p = qobject_cast<wind_pwrd *>(top);
            if (!p || !p->isVisible()) continue;
            a->shown = true;
            a->label = p->lbl_dialog[0]->text();
            p->fld_pass[0]->setText(a->first);
            p->fld_pass[1]->setText(a->second);
            if (p->timr_updt->isActive()) {
                p->timr_updt->stop();
                p->timr_updt_Action();
            }
            a->confirmEnabled = p->btn_bar[0]->isEnabled();
            p->btn_bar[a->confirm && a->confirmEnabled ? 0 : 1]->click();
            a->stayedOpen = p->isVisible();
            if (p->isVisible()) p->btn_bar[1]->click();
        }
    });
}

} // namespace accountfix
