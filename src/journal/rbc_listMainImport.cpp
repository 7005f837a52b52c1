// The journal list's import merge: entries and their notes from an import file.
#include "rbc_listMain.h"

#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "import/rbc_mprtMain.h"
#include "store/mDatabase.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"

#include <QFileInfo>
#include <QSet>

namespace {
const QString kImportTitle = QStringLiteral("Import Alert");

bool readKeys(mDatabase &db, const QString &sql, const QVariantList &values, QSet<qint32> &keys)
{
    return db.read(sql, values, [&](const mDatabase::Row &row) {
        keys.insert(row.toInt(0));
        return true;
    });
}
} // namespace

void rbc_listMain::dataImport(rbc_mprtMain &importer)
{
    rbc_mprtMain *parser = &importer;
    if (parser->failed()) return; // a file that could not be read was told
    if (!parser->hasLog()) {
        App()->alertUser(0, kImportTitle, QStringLiteral("There are no log entries available for import."));
        return;
    }
    if (!parser->checkOwner(App()->userID()) &&
        !mDialog::ask(window(), mDialog::Icon::Note, QStringLiteral("The imported log entries belong to another user."),
                      QStringLiteral("Do you want to merge them with your log?"), QStringLiteral("Merge"), false))
        return;
    QString why;
    if (!db_mprtMain(*parser, why)) {
        parser->setFailed();
        App()->alertUser(1, kImportTitle,
                         QStringLiteral("The log entries of \"%1\" could not be imported: %2. Nothing was imported; "
                                        "the journal and the notes are as they were.")
                             .arg(parser->fileName(), why));
        return;
    }
    update();
}

bool rbc_listMain::db_mprtMain(const rbc_mprtMain &importer, QString &why)
{
    mDatabase *db = dbModel();
    if (!db || !db->connect()) {
        why = QStringLiteral("the journal file can't be opened");
        return false;
    }
    struct Closer {
        mDatabase *db;
        ~Closer() { db->close(); }
    } closer{db};

    const QString notes = App()->path2Note();
    if (notes.isEmpty() || !QFileInfo(notes).isFile()) {
        why = QStringLiteral("the notes file %1 can't be opened").arg(mSchema::kNotesFile);
        return false;
    }
    db->exec(QStringLiteral("attach database ? as note"), {notes});
    if (db->error()) {
        why = QStringLiteral("the notes file %1 can't be opened").arg(mSchema::kNotesFile);
        return false;
    }

    const qint32 owner = App()->userID();
    const bool encrypt = App()->userEncrypt();
    const QByteArray key = encrypt ? App()->userPwd() : QByteArray();
    const QString today = mDatabase::today();

    // A page cache (64 MB for this connection, which closes after) that holds a
    // large import, so the engine does not spill pages, and sync its journal,
    // in the middle of the transaction.
    db->exec(QStringLiteral("pragma main.cache_size=-65536"));
    db->exec(QStringLiteral("pragma note.cache_size=-65536"));
    mTransaction t(*db);
    if (!t.started()) {
        why = db->errorText();
        return false;
    }
    // Keys in use: entries of every account, the account's own notes, and the
    // categories an entry may name (built-in ones and the account's own). Read
    // once; each new key is probed upward among them.
    mRecordKey::FreeKeys usedMain, usedNote;
    QSet<qint32> categories;
    auto into = [](mRecordKey::FreeKeys &keys) {
        return [&keys](const mDatabase::Row &row) {
            keys.add(row.toInt(0));
            return true;
        };
    };
    if (!db->read(QStringLiteral("select id from main"), {}, into(usedMain)) ||
        !db->read(QStringLiteral("select id from note.kvJL where ownr=?"), {owner}, into(usedNote)) ||
        !readKeys(*db, QStringLiteral("select id from clas where ownr=0 or ownr=?"), {owner}, categories)) {
        why = db->errorText();
        return false;
    }
    auto cipher = [&](const QString &text, QString &out) {
        if (!encrypt) {
            out = text;
            return true;
        }
        bool ok = false;
        out = App()->encryptData(text, key, true, &ok);
        return ok;
    };

    // One statement each, prepared once for every row.
    mDatabase::Statement insertMain = db->statement(QStringLiteral(
        "insert into main (id, ownr, desc, hide, evnt, sdat, edat, dunk, clas, priv, dadd, vers) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    mDatabase::Statement insertNote = db->statement(QStringLiteral(
        "insert into note.kvJL (id, main, ownr, desc, hide, dadd, vers) values (?, ?, ?, ?, ?, ?, ?)"));
    if (!insertMain.isValid() || !insertNote.isValid()) {
        why = db->errorText();
        return false;
    }
    const QVariant noDate(QMetaType::fromType<QString>());
    const QVariant vOwner(owner), vHide(encrypt ? 1 : 0), vToday(today), vVersion(mSchema::kRowVersion);
    QString desc;
    int n = 0;
    for (const mImportRecords::Entry &e : importer.entries()) {
        ++n;
        const qint32 id = usedMain.take(e.id);
        if (id == 0) {
            why = QStringLiteral("no free key is left for entry %1").arg(n);
            return false;
        }
        if (!cipher(e.desc, desc)) {
            why = QStringLiteral("the text of entry %1 could not be enciphered").arg(n);
            return false;
        }
        const qint32 clas = categories.contains(e.clas) ? e.clas : 0;
        if (!insertMain.run({id, vOwner, desc, vHide, e.evnt ? 1 : 0, e.sdat.isEmpty() ? noDate : QVariant(e.sdat),
                             e.edat.isEmpty() ? noDate : QVariant(e.edat), e.dunk ? 1 : 0, clas, e.priv ? 1 : 0, vToday,
                             vVersion})) {
            why = QStringLiteral("entry %1 could not be written (%2)").arg(n).arg(db->errorText());
            return false;
        }

        const mImportRecords::Note *note = importer.getNote(e.id);
        if (!note) continue;
        const qint32 nid = usedNote.take(note->id);
        if (nid == 0 || !cipher(note->desc, desc)) {
            why = QStringLiteral("the note of entry %1 could not be %2").arg(n).arg(
                nid == 0 ? QStringLiteral("given a key") : QStringLiteral("enciphered"));
            return false;
        }
        if (!insertNote.run({nid, id, vOwner, desc, vHide, vToday, vVersion})) {
            why = QStringLiteral("the note of entry %1 could not be written (%2)").arg(n).arg(db->errorText());
            return false;
        }
    }
    if (!t.commit()) {
        why = db->errorText();
        return false;
    }
    return true;
}
