#include "kvJL_logn.h"

#include "store/mDatabase.h"
#include "store/mPrefKeys.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace mSchema;
using mRecordKey::fill;

kvJL_logn *App() { return qobject_cast<kvJL_logn *>(QCoreApplication::instance()); }

kvJL_logn::~kvJL_logn() { wipeKey(); }

QWidget *kvJL_logn::makeLoginWindow() { return windowFactories().login ? windowFactories().login() : nullptr; }
QWidget *kvJL_logn::makeJournalWindow() { return windowFactories().journal ? windowFactories().journal() : nullptr; }

void kvJL_logn::wipeKey()
{
    if (!pPwd.isEmpty()) pPwd.fill('\0');
    pPwd.clear();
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
    if (folder.isEmpty() || name.isEmpty() || !QFileInfo(folder).isDir()) return {};
    const QString file = QDir(folder).absoluteFilePath(name);
    const mDatabase::State state = mDatabase::probe(file);
    if (state != mDatabase::State::Missing && state != mDatabase::State::Empty)
        return db_fileUsable(file) ? file : QString();
    if (state == mDatabase::State::Empty && !QFile::remove(file)) return {};
    mDatabase db(file);
    if (!db.create()) return {};
    if (!createTable(db, kCreateLogn)) {
        fatal(fill(fill(kTableFailed, QStringLiteral("%DBF%"), name), QStringLiteral("%TBL%"), kLogn));
        return {};
    }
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
    pPwd = QCryptographicHash::hash(password, QCryptographicHash::Md5);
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

void kvJL_logn::startEncrypt(bool encrypt)
{
    bool stored = false;
    {
        mDatabase db(path2User());
        if (db.connect()) {
            const QList<QVariantList> r = db.rows(QStringLiteral("select hide from logn where id=?"), {userID()});
            if (!db.error() && r.size() == 1 && db.transaction()) {
                db.exec(QStringLiteral("update logn set hide=? where id=?"), {encrypt ? 1 : 0, userID()});
                stored = !db.error() && db.commit();
                if (!stored) db.rollback();
            }
        }
    }
    if (!stored) return;
    pHid = encrypt;
    encryptKvJLMain(encrypt, userID(), userPwd());
    encryptNoteKvJL(encrypt, userID(), userPwd());
}
