#pragma once
// A journal session as a person starts it: a fresh data folder, an account in
// the users file, a login that makes the journal window. Helpers fill the
// editor as typing does and read the rows of the journal file.
#include "SessionFixture.h"

#include "controls/rbc_bbtnDate.h"
#include "controls/rbc_chkbCore.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldDate.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "controls/rbc_grpbMain.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "records/rbc_popmClass.h"

#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace jfix {

constexpr qint32 kUser = 17;
constexpr qint32 kOther = 23;

inline wind_main *win() { return qobject_cast<wind_main *>(App()->journalWindow()); }

using dbfix::exec;

// Ends the session of the moment without questions.
inline void end()
{
    if (!App()->journalWindow()) return;
    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
    App()->startLogin(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Account {
    QString pnom = QStringLiteral("Ann"), mnom{}, snom = QStringLiteral("Lee");
    bool encrypt = false;
};

// A fresh data folder, the account's row, then its login: the journal window.
inline wind_main *start(const Account &a = {}, const std::function<void()> &beforeLogin = {})
{
    end();
    sessionfix::openFresh();
    exec(App()->path2User(),
         QStringLiteral("insert into logn (id,pnom,mnom,snom,user,hide,vers) values (?,?,?,?,?,?,?)"),
         {kUser, mDatabase::text(a.pnom), mDatabase::text(a.mnom), mDatabase::text(a.snom),
          mDatabase::text(QStringLiteral("ann")), a.encrypt ? 1 : 0, mDatabase::text(QStringLiteral("1.0"))});
    if (beforeLogin) beforeLogin();
    mDialog::resetLog();
    sessionfix::login(kUser);
    wind_main *w = win();
    if (w) QCoreApplication::processEvents();
    return w;
}

// The refresh pass, run now instead of after its 500 ms.
inline void pass(wind_main *w)
{
    w->timr_updt->stop();
    w->timr_updt_Action();
}

// Typing into the editor: each change raises the control's change event.
inline void typeDate(rbc_efldDate *const parts[3], const QDate &d)
{
    parts[0]->setText(QString::number(d.year()));
    parts[1]->setText(QString::number(d.month()));
    parts[2]->setText(QString::number(d.day()));
}

// An entry row written straight into the journal file.
struct Entry {
    qint32 id;
    qint32 owner = kUser;
    QString desc = QStringLiteral("entry");
    bool event = false;
    QString sdat = QStringLiteral("2024-03-01");
    QVariant edat{};
    bool dunk = false;
    qint32 clas = 0;
    bool priv = false;
    bool hide = false;
};

inline void addEntry(const Entry &e)
{
    exec(App()->path2Main(),
         QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,vers) "
                        "values (?,?,?,?,?,?,?,?,?,?,?,?)"),
         {e.id, e.owner, e.desc, e.event ? 1 : 0, e.sdat, e.edat, e.dunk ? 1 : 0, e.clas, e.priv ? 1 : 0,
          e.hide ? 1 : 0, mDatabase::today(), mDatabase::text(mSchema::kRowVersion)});
}

// Three entries of the account: "Root canal & crown" under the key a new entry of that text is given
// first (the last row of `main`, the one damage hides), "Flu shot" 20 and "Knee pain" 40 below it.
inline const QString kCrownText = QStringLiteral("Root canal & crown");
inline qint32 crownKey() { return mRecordKey::hash(kCrownText); }
inline void addThreeEntries()
{
    const qint32 h = crownKey();
    addEntry({.id = h - 40, .desc = QStringLiteral("Knee pain")});
    addEntry({.id = h - 20, .desc = QStringLiteral("Flu shot")});
    addEntry({.id = h, .desc = kCrownText});
}

// Every file of the data folder, journal first.
inline QStringList dataFilePaths()
{
    return {App()->path2Main(), App()->path2Note(), App()->path2User(), App()->path2Biod()};
}

// The columns of the account's rows of `main`, by key.
inline QList<QStringList>
entries(const QString &columns = QStringLiteral("id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,dmod,vers"))
{
    return dbfix::texts(App()->path2Main(), QStringLiteral("select %1 from main order by id").arg(columns));
}

// The eight cells of a list row.
inline QStringList cells(rbc_listMain *list, int row)
{
    QStringList out;
    for (int c = 0; c < rbc_listMain::ColCount; ++c) out << list->cell(row, c);
    return out;
}

// One column's cells, top down.
inline QStringList cellsOf(rbc_listMain *list, int column)
{
    QStringList out;
    for (int r = 0; r < list->rowCount(); ++r) out << list->cell(r, column);
    return out;
}

inline int rowOf(rbc_listMain *list, qint32 key)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->cell(r, 0) == QString::number(key)) return r;
    return -1;
}

} // namespace jfix
