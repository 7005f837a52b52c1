#pragma once
// The logged-in account as the store modules need it: who, with which key, in
// which files. The windows take it from the application object and hand it to
// the store; nothing below the windows reads the application object.
#include "mAccount.h"

#include <QByteArray>
#include <QString>

struct mSession {
    qint32 id = 0;         // the account's id (0: nobody is logged in)
    QString name;          // the account's login name
    QByteArray key;        // the session key (16 raw bytes); never log or show it
    bool encrypt = false;  // the account enciphers its entry and note texts
    mAccount::Files files; // the data folder's files
};
