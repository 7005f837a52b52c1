#pragma once
// A large journal for the benchmarks that read or write one: 100,000 entries
// and 20,000 notes of an account written straight into the files, and the
// journal export through the export assistant, as File "Export..." runs it.
#include "BenchSize.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "export/rbc_xprtMain.h"
#include "export/wind_xprt.h"
#include "formats/mExportText.h"
#include "journal/rbc_listMain.h"
#include "journal/wind_main.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mPrefKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>

namespace benchjournal {
inline const int kRows = benchsize::rows(100000);
inline const int kNotes = benchsize::rows(20000);

// Runs the insert `sql` on the file for i = 0 .. rows - 1 in one transaction,
// `bind(i, query)` binding row i's values.
template <typename Bind>
void fill(const QString &file, const QString &sql, int rows, Bind bind)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
    db.setDatabaseName(file);
    db.open();
    db.transaction();
    {
        QSqlQuery q(db);
        q.prepare(sql);
        for (int i = 0; i < rows; ++i) {
            bind(i, q);
            q.exec();
        }
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    // The journal as the program left it: what is timed is the program's work on it, not a change from outside.
    mDatabase::passedCheck(file);
}

// An entry as a benchmark makes it; its other columns are the same for all.
struct Entry {
    QString desc;
    bool event = false;
    QString sdat;
    QString edat; // null: none
    bool dunk = false;
    int clas = 0;
    bool priv = false;
};

// Writes `rows` entries of the owner under the keys firstKey, firstKey + 1, ...
// into the journal file in one transaction: `make(i)` gives entry i, its text
// enciphered under `key` when one is given.
template <typename Make>
void writeEntries(const QString &file, qint32 owner, qint32 firstKey, int rows, const QByteArray *key, Make make)
{
    mCipher cipher(key ? *key : QByteArray());
    fill(file,
         QStringLiteral("insert into main (id,ownr,desc,evnt,sdat,edat,dunk,clas,priv,hide,dadd,vers) "
                        "values (?,?,?,?,?,?,?,?,?,?,?,?)"),
         rows, [&](int i, QSqlQuery &q) {
             Entry e = make(i);
             if (key) cipher.encrypt(e.desc, e.desc);
             q.addBindValue(firstKey + i);
             q.addBindValue(owner);
             q.addBindValue(e.desc);
             q.addBindValue(e.event ? 1 : 0);
             q.addBindValue(e.sdat);
             q.addBindValue(e.edat);
             q.addBindValue(e.dunk ? 1 : 0);
             q.addBindValue(e.clas);
             q.addBindValue(e.priv ? 1 : 0);
             q.addBindValue(key ? 1 : 0);
             q.addBindValue(QStringLiteral("2024-01-01"));
             q.addBindValue(QStringLiteral("1.2"));
         });
}

// Entry number i of a sample journal: half of them Events, a fifth marked
// "dunk", categories 0 to 14, a third private, a text of a few lines.
inline Entry sampleEntry(int i)
{
    const bool event = i % 2;
    return Entry{QStringLiteral("Journal entry number %1 with some words of text about how the day went, "
                                "what the doctor said & what comes next")
                     .arg(i),
                 event,
                 QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')),
                 event ? QStringLiteral("9999-01-01") : QString(),
                 i % 5 == 0,
                 i % 15,
                 i % 3 == 0};
}

// `count` notes of the owner under the keys firstKey, firstKey + 1, ..., note i
// on the entry firstKey + i * stride; the texts enciphered under `key` when one is given.
inline void writeNotes(qint32 owner, qint32 firstKey, const QByteArray *key, int count, int stride)
{
    mCipher cipher(key ? *key : QByteArray());
    fill(App()->path2Note(),
         QStringLiteral("insert into kvJL (id,desc,ownr,main,hide,dadd,vers) values (?,?,?,?,?,?,?)"), count,
         [&](int i, QSqlQuery &q) {
             QString desc = QStringLiteral("Note %1: took the tablets twice a day, felt better after a week.").arg(i);
             if (key) cipher.encrypt(desc, desc);
             for (const QVariant &v : QVariantList{firstKey + i, desc, owner, firstKey + i * stride, key ? 1 : 0,
                                                   QStringLiteral("2024-01-01"), QStringLiteral("1.2")})
                 q.addBindValue(v);
         });
}

// The owner's entries under the keys firstKey, firstKey + 1, ..., and a note of
// every fifth entry; the texts enciphered under `key` when one is given.
inline void addEntries(qint32 owner, qint32 firstKey, const QByteArray *key)
{
    writeEntries(App()->path2Main(), owner, firstKey, kRows, key, sampleEntry);
    writeNotes(owner, firstKey, key, kNotes, kRows / kNotes);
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
    // An earlier round's file is replaced: the question before it is answered "Replace".
    bool opened = false;
    {
        const mDialog::AnswererScope replace([](const mDialog::Shown &) { return 0; });
        opened = writer.open(nullptr);
    }
    if (!opened) return -1;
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

// The owner's session started and its journal window shown, every row in; null (told) when no window came.
inline wind_main *openJournal(qint32 owner, const QString &user, const QByteArray &password)
{
    App()->startSession(owner, user, password);
    auto *w = qobject_cast<wind_main *>(App()->journalWindow());
    if (!w) {
        std::printf("no journal window\n");
        return nullptr;
    }
    w->show();
    QCoreApplication::processEvents();
    w->list_main->completeRows();
    return w;
}

// The file exportJournal writes.
inline QString exportFile(int format, const QString &folder)
{
    return folder + QStringLiteral("/export") + mExportText::extension(format);
}
} // namespace benchjournal
