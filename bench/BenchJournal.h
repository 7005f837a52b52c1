#pragma once
// A large journal for the benchmarks that read or write one: 100,000 entries
// and 20,000 notes of an account written straight into the files, and the
// journal export through the export assistant, as File "Export..." runs it.
#include "core/kvJL_logn.h"
#include "export/rbc_xprtMain.h"
#include "export/wind_xprt.h"
#include "formats/mExportText.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

namespace benchjournal {
constexpr int kRows = 100000;
constexpr int kNotes = 20000;

// The owner's entries under the keys firstKey, firstKey + 1, ..., and a note of
// every fifth entry; the texts enciphered under `key` when one is given.
inline void addEntries(qint32 owner, qint32 firstKey, const QByteArray *key)
{
    mCipher cipher(key ? *key : QByteArray());
    for (const bool notes : {false, true}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
        db.setDatabaseName(notes ? App()->path2Note() : App()->path2Main());
        db.open();
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(notes ? QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)")
                            : QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,vers) "
                                             "values (?,?,?,?,?,?,?,?,?,?,?,?)"));
            for (int i = 0; i < (notes ? kNotes : kRows); ++i) {
                const int entry = notes ? i * (kRows / kNotes) : i;
                QString desc = notes ? QStringLiteral("Note %1: took the tablets twice a day, felt better after a week.").arg(i)
                                     : QStringLiteral("Journal entry number %1 with some words of text about how the day went, "
                                                      "what the doctor said & what comes next").arg(i);
                if (key) cipher.encrypt(desc, desc);
                QVariantList values;
                if (notes) {
                    values = {firstKey + i, desc, owner, firstKey + entry, key ? 1 : 0, QStringLiteral("2024-01-01"), QStringLiteral("1.2")};
                } else {
                    const bool event = i % 2;
                    const QString sdat = QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'));
                    values = {firstKey + i, owner, desc, event ? 1 : 0, sdat, event ? QStringLiteral("9999-01-01") : QString(),
                              i % 5 == 0 ? 1 : 0, i % 15, i % 3 == 0 ? 1 : 0, key ? 1 : 0, QStringLiteral("2024-01-01"),
                              QStringLiteral("1.2")};
                }
                for (const QVariant &v : values) q.addBindValue(v);
                q.exec();
            }
        }
        db.commit();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    }
}

// Exports the owner's journal with its notes (private entries too) into
// folder/export.csv or .xml through the assistant; the writing's time in ms,
// and in `commit` (when given) how much of it the file's commit took (flushed
// to the disk before it replaces the old one).
inline qint64 exportJournal(qint32 owner, int format, const QString &folder, qint64 *commit = nullptr)
{
    Dictionary *prefs = App()->prefs();
    prefs->setValue(mPrefKeys::xprv, true);
    prefs->setValue(mPrefKeys::xnte, true);
    prefs->setValue(mPrefKeys::xbio, 0);
    prefs->setValue(mPrefKeys::xfmt, format);
    prefs->setValue(mPrefKeys::xpth, folder);
    rbc_xprtMain writer;
    QTimer::singleShot(0, [] {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<wind_xprt *>(t); a && a->isVisible()) {
                auto *next = a->findChild<QPushButton *>(QStringLiteral("btn_xprtBar_0"));
                next->click();
                next->click();
            }
    });
    if (!writer.open(nullptr)) return -1;
    QElapsedTimer clock; // the writing, not the assistant
    clock.start();
    mDatabase db(App()->path2Main());
    db.connect();
    writer.setFilter({}, QStringLiteral(" order by sdat asc"));
    writer.exportMain(&db, owner);
    db.close();
    const qint64 written = clock.elapsed();
    writer.close();
    const qint64 ms = clock.elapsed();
    if (commit) *commit = ms - written;
    return ms;
}

// The file exportJournal writes.
inline QString exportFile(int format, const QString &folder)
{
    return folder + QStringLiteral("/export") + mExportText::extension(format);
}
} // namespace benchjournal
