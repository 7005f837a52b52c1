// Converts 10,000 journal entries and 10,000 notes of one owner to the enciphered
// form and back, and re-enciphers them under a new key; prints the times, the
// re-enciphering beside the way it was done before (also one prepared
// statement per table, but each text deciphered into a text and enciphered
// again), in interleaved rounds, min/median/max.
#include "BenchFigures.h"
#include "BenchSize.h"
#include "store/mDatabase.h"
#include "core/mCipherAlert.h"
#include "store/mSchema.h"
#include "store/mEncryption.h"

#include <QSqlQuery>
#include <algorithm>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {
// Five rounds, or one when the benchmark runs small.
const int kRounds = benchsize::rounds(5);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Removed with both files when main returns.
    QTemporaryDir dir;
    const QString journal = dir.filePath(mSchema::kJournalFile), notes = dir.filePath(mSchema::kNotesFile);
    // 10,000 of each, or 20 when small: 10,000 / 1000 is 10, which the floor raises to 20.
    const int rows = benchsize::rows(10000);
    {
        mDatabase j(journal), n(notes);
        if (!j.create() || !n.create() || !mSchema::createTable(j, mSchema::kCreateMain)
            || !mSchema::createTable(n, mSchema::kCreateNote))
            return 1;
        // One transaction per file spares a commit to disk for each inserted row.
        j.transaction();
        n.transaction();
        for (int i = 0; i < rows; ++i) {
            const QString text =
                QStringLiteral("Entry %1: blood pressure 120/80, felt dizzy after the new tablets").arg(i);
            // Keys start at 1 and note i + 1 belongs to entry i + 1. Everything goes to owner 1 in
            // plain text with hide 0, so the first timed step has all rows to encipher.
            j.insert(mSchema::kMain, {"id", "ownr", "desc", "hide"}, {i + 1, 1, text, 0});
            n.insert(mSchema::kNote, {"id", "ownr", "main", "desc", "hide"}, {i + 1, 1, i + 1, text, 0});
        }
        j.commit();
        n.commit();
    }
    const QByteArray key = QCryptographicHash::hash("k1", QCryptographicHash::Md5);
    auto md5key = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5); };

    // Runs the step once and prints whole milliseconds; a step returning false is still timed, and
    // its line is marked as failed.
    auto timed = [](const char *what, auto &&step) {
        QElapsedTimer t;
        t.start();
        const bool ok = step();
        std::printf("%-44s %7lld ms%s\n", what, static_cast<long long>(t.elapsed()), ok ? "" : "  (failed)");
    };
    timed(qPrintable(QStringLiteral("encipher %1 entries + %1 notes").arg(rows)), [&] {
        return mEncryption::convertOwner(journal, mSchema::kMain, 1, true, key)
               && mEncryption::convertOwner(notes, mSchema::kNote, 1, true, key);
    });
    // The baseline: re-enciphering as it was before, one statement prepared
    // for each table, each text deciphered to a text and enciphered again.
    auto rekeyTexts = [&](const QByteArray &fromKey, const QByteArray &toKey) {
        mCipher from(fromKey), to(toKey);
        mDatabase db(journal);
        if (!db.connect()) return false;
        // With the notes file attached to the journal's connection, one transaction and one commit
        // cover both tables.
        db.exec(QStringLiteral("attach database ? as note"), {notes});
        if (db.error() || !db.transaction()) return false;
        for (const QString &table : {QStringLiteral("main"), QStringLiteral("note.kvJL")}) {
            QList<std::pair<qint64, QString>> rows;
            mDatabase::Query q = db.exec(QStringLiteral("select rowid, desc, hide from %1 where ownr=?").arg(table), {1});
            // Rows whose hide is not set hold plain text and are left out, since deciphering them
            // makes no sense.
            while (q.next())
                if (mDatabase::toBool(q.value(2)))
                    rows.append({q.value(0).toLongLong(), mDatabase::toText(q.value(1))});
            // Lets go of the select before the update on the same table is prepared; the rows to
            // change are already in memory.
            q = mDatabase::Query();
            mDatabase::Statement update = db.statement(QStringLiteral("update %1 set desc=? where rowid=?").arg(table));
            if (db.error()) return false;
            for (const auto &[rowid, desc] : rows) {
                QString plain, stored;
                // The first text that fails to decipher, encipher or store ends the run before the
                // commit.
                if (!from.decrypt(desc, plain) || !to.encrypt(plain, stored) || !update.run({stored, rowid}))
                    return false;
            }
        }
        return db.commit();
    };
    // Each way in turn, kRounds times, under the same load.
    std::vector<double> before, after;
    bool ok = true;
    QByteArray current = key;
    // Each round changes the key twice, so both ways work on the same rows and each starts from
    // the key the other left. Round 0 goes from the "k1" key to the digest of "0a" the old way,
    // then to that of "0b" the present way; round 1 starts from "0b".
    for (int i = 0; i < kRounds; ++i) {
        const QByteArray next = md5key(QByteArray::number(i) + "a"), third = md5key(QByteArray::number(i) + "b");
        QElapsedTimer t;
        t.start();
        // The call stands left of && so that it still runs, and is timed, after an earlier
        // failure.
        ok = rekeyTexts(current, next) && ok;
        before.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        ok = mEncryption::rekeyOwner(journal, notes, 1, next, third) && ok;
        after.push_back(t.nsecsElapsed() / 1e6);
        current = third;
    }
    std::printf("re-encipher them under a new key, min/median/max of %d rounds:\n", kRounds);
    std::printf("  one statement per table, text to text (before) %s ms%s\n", qPrintable(benchfigures::figures(before)),
                ok ? "" : "  (failed)");
    // The speed is the old median over the new one: 300 ms against 150 ms prints 2.00x.
    std::printf("  one statement per table, bytes to bytes (now)  %s ms, %.2fx the speed before\n",
                qPrintable(benchfigures::figures(after)), benchfigures::median(before) / benchfigures::median(after));
    // The texts are now under the last round's second key, which current holds; the first key
    // would no longer decipher them.
    timed("decipher them", [&] {
        return mEncryption::convertOwner(journal, mSchema::kMain, 1, false, current)
               && mEncryption::convertOwner(notes, mSchema::kNote, 1, false, current);
    });
    return 0;
}
