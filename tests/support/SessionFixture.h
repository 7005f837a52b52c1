#pragma once
// A session for tests of controls and windows that read the logged-in
// account's rows: the application opened on a fresh data folder (new journal,
// notes, bio-data and users files), then the session of an account.
#include "DbFixture.h"
#include "TestMain.h"

#include <QCryptographicHash>

namespace sessionfix {

inline QString dataFolder() { return kvJL_core::documentsLocation() + QStringLiteral("/Brondwick"); }

// Runs the application's open on an emptied data folder.
inline void openFresh()
{
    dbfix::wipeFolder(dataFolder());
    App()->open();
    QVERIFY(!App()->isFatal());
}

// Starts the session of account `id`; it needs no row in the users file.
inline void login(qint32 id, const QString &user = QStringLiteral("ann"))
{
    App()->startSession(id, user, QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Md5));
    QCOMPARE(App()->userID(), id);
}

} // namespace sessionfix
