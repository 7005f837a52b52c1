#include "kvJL_logn.h"

#include "core/mCipherAlert.h"
#include "store/mAccount.h"
#include "store/mDatabase.h"
#include "store/mPrefKeys.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace mSchema;
using mRecordKey::fill;

kvJL_logn *App() { return qobject_cast<kvJL_logn *>(QCoreApplication::instance()); }

kvJL_logn::~kvJL_logn()
{
    // The session's windows go with the program (a window waiting for its
    // deferred deletion too).
    delete pMain.data();
    delete pLog.data();
    wipeKey();
}

QWidget *kvJL_logn::makeLoginWindow() { return windowFactories().login ? windowFactories().login() : nullptr; }
QWidget *kvJL_logn::makeJournalWindow() { return windowFactories().journal ? windowFactories().journal() : nullptr; }

void kvJL_logn::wipeKey()
{
    if (!pPwd.isEmpty()) pPwd.fill('\0');
    pPwd.clear();
    forgetCipher();
}

void kvJL_logn::dataOpen()
{
    if (isFatal()) return;
    pDBu = db_userInit(path2Doc(), kUsersFile);
    if (isFatal()) return;
    if (path2User().isEmpty())
        return fatal(fill(kFileFailed, QStringLiteral("%DBF%"), kUsersFile));

    Dictionary *p = prefs();
    if (!p || !p->boolean(mPrefKeys::alog)) return startLogin(false);

    // Automatic login: the stored digest must match the account's, as at the login window.
    const qint32 id = p->integer(mPrefKeys::auid);
    const QString name = p->text(mPrefKeys::aunm);
    const QByteArray digest = p->value(mPrefKeys::apwd).toByteArray();
    bool match = false;
    if (!digest.isEmpty()) {
        mDatabase db(path2User());
        if (db.connect()) {
            const QList<QVariantList> r =
                db.rows(QStringLiteral("select cast(pwd as blob) from logn where id=?"), {id});
            match = !db.error() && r.size() == 1 && r.first().value(0).toByteArray() == digest;
        }
    }
    if (match) startSession(id, name, digest);
    else startLogin(false);
}

QString kvJL_logn::db_userInit(const QString &folder, const QString &name)
{
    QString file;
    db_makeFile(folder, name, file, {{kLogn, [](mDatabase &db) { return createTable(db, kCreateLogn); }}});
    return file;
}

bool kvJL_logn::db_userHide(qint32 id)
{
    mDatabase db(path2User());
    if (!db.connect()) return false;
    const QList<QVariantList> r = db.rows(QStringLiteral("select hide from logn where id=?"), {id});
    return !db.error() && r.size() == 1 && mDatabase::toBool(r.first().value(0));
}

void kvJL_logn::startSession(qint32 id, const QString &name, const QByteArray &password)
{
    pUsr = name;
    wipeKey();
    pPwd = mAccount::sessionKey(password);
    pID = id;
    pHid = db_userHide(id);
    if (pLog) {
        QWidget *w = pLog;
        pLog = nullptr;
        w->close();
        w->deleteLater();
    }
    if (!pMain) pMain = makeJournalWindow();
    if (pMain) pMain->show();
}

void kvJL_logn::startLogin(bool keep)
{
    if (pMain) {
        QWidget *w = pMain;
        pMain = nullptr;
        if (!keep) w->close();
        w->deleteLater();
    }
    // The session is over: its key goes.
    wipeKey();
    if (!pLog) {
        pLog = makeLoginWindow();
        if (pLog) pLog->show();
    }
}

QString kvJL_logn::userFull()
{
    mDatabase db(path2User());
    if (!db.connect()) return {};
    const QList<QVariantList> r = db.rows(QStringLiteral("select pnom,mnom,snom from logn where id=?"), {userID()});
    if (db.error() || r.size() != 1) return {};
    const QString mnom = mDatabase::toText(r.first().value(1));
    const QString middle = mnom.isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + mnom + QLatin1Char(' ');
    return (mDatabase::toText(r.first().value(0)) + middle + mDatabase::toText(r.first().value(2))).trimmed();
}

QString kvJL_logn::userPHN()
{
    mDatabase db(path2User());
    if (!db.connect()) return {};
    const QList<QVariantList> r = db.rows(QStringLiteral("select phn from logn where id=?"), {userID()});
    if (db.error() || r.size() != 1) return {};
    return mDatabase::toText(r.first().value(0));
}

mAccount::Files kvJL_logn::accountFiles() const
{
    return {path2Main(), path2Note(), path2Biod(), path2User()};
}

mSession kvJL_logn::session() const
{
    return {userID(), pUsr, userPwd(), userEncrypt(), accountFiles()};
}

void kvJL_logn::startEncrypt(bool encrypt)
{
    int failures = 0;
    if (!mAccount::setEncrypt(accountFiles(), userID(), encrypt, userPwd(), &failures)) {
        alertUser(1, kErrorTitle, fill(kUpdateFailed, QStringLiteral("%TBL%"), kMain));
        return;
    }
    pHid = encrypt;
    if (failures > 0) mEncryption::reportFailure();
}

mAccount::Change kvJL_logn::changePassword(qint32 id, const QByteArray &oldDigest, const QByteArray &newDigest)
{
    const mAccount::Change done = mAccount::changePassword(accountFiles(), id, oldDigest, newDigest);
    if (done == mAccount::Change::Done && id == pID && !pPwd.isEmpty()) {
        wipeKey();
        pPwd = mAccount::sessionKey(newDigest);
    }
    return done;
}
