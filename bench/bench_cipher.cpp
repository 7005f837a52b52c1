// Converts 10,000 journal entries and 10,000 notes of one owner to the enciphered
// form and back, and re-enciphers them under a new key; prints the times.
#include "store/mDatabase.h"
#include "core/mCipherAlert.h"
#include "store/mSchema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString journal = dir.filePath(mSchema::kJournalFile), notes = dir.filePath(mSchema::kNotesFile);
    const int rows = 10000;
    {
        mDatabase j(journal), n(notes);
        if (!j.create() || !n.create() || !mSchema::createTable(j, mSchema::kCreateMain)
            || !mSchema::createTable(n, mSchema::kCreateNote))
            return 1;
        j.transaction();
        n.transaction();
        for (int i = 0; i < rows; ++i) {
            const QString text = QStringLiteral("Entry %1: blood pressure 120/80, felt dizzy after the new tablets").arg(i);
            j.insert(mSchema::kMain, {"id", "ownr", "desc", "hide"}, {i + 1, 1, text, 0});
            n.insert(mSchema::kNote, {"id", "ownr", "main", "desc", "hide"}, {i + 1, 1, i + 1, text, 0});
        }
        j.commit();
        n.commit();
    }
    const QByteArray key = QCryptographicHash::hash("k1", QCryptographicHash::Md5);
    const QByteArray other = QCryptographicHash::hash("k2", QCryptographicHash::Md5);

    auto timed = [](const char *what, auto &&step) {
        QElapsedTimer t;
        t.start();
        const bool ok = step();
        std::printf("%-44s %7lld ms%s\n", what, static_cast<long long>(t.elapsed()), ok ? "" : "  (failed)");
    };
    timed("encipher 10,000 entries + 10,000 notes", [&] {
        return mEncryption::convertOwner(journal, mSchema::kMain, 1, true, key)
            && mEncryption::convertOwner(notes, mSchema::kNote, 1, true, key);
    });
    timed("re-encipher them under a new key", [&] { return mEncryption::rekeyOwner(journal, notes, 1, key, other); });
    timed("decipher them", [&] {
        return mEncryption::convertOwner(journal, mSchema::kMain, 1, false, other)
            && mEncryption::convertOwner(notes, mSchema::kNote, 1, false, other);
    });
    return 0;
}
