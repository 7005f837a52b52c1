#include "mJournal.h"

#include "formats/mImportRecords.h"
#include "mDatabase.h"
#include "mEncryption.h"
#include "mRecordKey.h"
#include "mSchema.h"

#include <QFileInfo>

namespace mJournal {

namespace {
const QString kSelectList =
    QStringLiteral("select id,priv,evnt,desc,sdat,edat,dunk,clas,hide from main where ownr=?");
const QString kSelectCategories = QStringLiteral("select id,name from clas where ownr=0 or ownr=?");
const QString kSelectImmu = QStringLiteral("select id from immu where id=? and ownr=?");
const QString kDeleteImmu = QStringLiteral("delete from immu where id=? and ownr=?");
const QString kMoveImmu = QStringLiteral("update immu set id=? where id=? and ownr=?");
const QString kDeleteMain = QStringLiteral("delete from main where id=? and ownr=?");
const QString kDeleteNotes = QStringLiteral("delete from note.kvJL where main=? and ownr=?");
const QString kNoteSchema = QStringLiteral("note");

// The stored stop date of an entry: none (NULL) for a Milestone.
QVariant stopValue(const Entry &e)
{
    if (!e.evnt) return QVariant(QMetaType::fromType<QString>());
    return e.ongoing ? kOpenEnd : e.edat;
}

bool convert(const mSession &s, const Cipher &cipher, bool encrypt, QString &text)
{
    QString out;
    bool ok = false;
    if (cipher) ok = cipher(text, encrypt, out);
    else out = mEncryption::convert(s.key, text, encrypt, &ok);
    text = ok ? out : QString();
    return ok;
}

// The stored form of a text: enciphered when `hide`.
bool storedText(const mSession &s, const Cipher &cipher, bool hide, QString &text)
{
    return !hide || convert(s, cipher, true, text);
}

bool readKeys(mDatabase &db, const QString &sql, const QVariantList &values, QSet<qint32> &keys)
{
    return db.read(sql, values, [&](const mDatabase::Row &row) {
        keys.insert(row.toInt(0));
        return true;
    });
}

bool readKeys(mDatabase &db, const QString &sql, const QVariantList &values, mRecordKey::FreeKeys &keys)
{
    return db.read(sql, values, [&](const mDatabase::Row &row) {
        keys.add(row.toInt(0));
        return true;
    });
}
} // namespace

const QString kOpenEnd = QStringLiteral("9999-01-01");

bool isOngoing(const QString &edat)
{
    if (edat.isEmpty()) return true;
    const int dash = edat.indexOf(QLatin1Char('-'), 1);
    return edat.left(dash < 0 ? edat.size() : dash).toInt() >= 9999;
}

// ---- entry rows -------------------------------------------------------------------

bool newRow(const mSession &s, qint32 key, const Entry &e, QStringList &columns, QVariantList &values,
            const Cipher &cipher)
{
    QString desc = e.desc;
    if (!storedText(s, cipher, s.encrypt, desc)) return false;
    columns = QStringList{"id", "ownr", "desc", "evnt", "sdat"};
    values = QVariantList{key, s.id, desc, e.evnt ? 1 : 0, e.sdat};
    if (e.evnt) {
        columns << "edat";
        values << stopValue(e);
    }
    columns << "dunk" << "clas" << "priv" << "hide" << "dadd" << "vers";
    values << (e.dunk ? 1 : 0) << e.clas << (e.priv ? 1 : 0) << (s.encrypt ? 1 : 0) << mDatabase::today()
           << mDatabase::text(mSchema::kRowVersion);
    return true;
}

bool editedRow(const mSession &s, const QSqlRecord &stored, const Entry &e, QSqlRecord &out, const Cipher &cipher)
{
    QString desc = e.desc;
    if (!storedText(s, cipher, mDatabase::toBool(stored.value(QStringLiteral("hide"))), desc)) return false;
    out = stored;
    out.setValue(QStringLiteral("desc"), desc);
    out.setValue(QStringLiteral("evnt"), e.evnt ? 1 : 0);
    out.setValue(QStringLiteral("sdat"), e.sdat);
    out.setValue(QStringLiteral("edat"), stopValue(e));
    out.setValue(QStringLiteral("dunk"), e.dunk ? 1 : 0);
    out.setValue(QStringLiteral("clas"), e.clas);
    out.setValue(QStringLiteral("priv"), e.priv ? 1 : 0);
    out.setValue(QStringLiteral("dmod"), mDatabase::today());
    return true;
}

bool readRow(const mSession &s, const QSqlRecord &row, Entry &out, qint32 &key, const Cipher &cipher)
{
    QString desc = mDatabase::toText(row.value(QStringLiteral("desc")));
    if (mDatabase::toBool(row.value(QStringLiteral("hide"))) && !convert(s, cipher, false, desc)) return false;
    key = mDatabase::toInt(row.value(QStringLiteral("id")));
    out.desc = desc;
    out.evnt = mDatabase::toBool(row.value(QStringLiteral("evnt")));
    out.sdat = mDatabase::toText(row.value(QStringLiteral("sdat")));
    const QString edat = mDatabase::toText(row.value(QStringLiteral("edat")));
    out.ongoing = out.evnt && isOngoing(edat);
    out.edat = out.evnt && !out.ongoing ? edat : QString();
    out.dunk = mDatabase::toBool(row.value(QStringLiteral("dunk")));
    out.clas = mDatabase::toInt(row.value(QStringLiteral("clas")));
    out.priv = mDatabase::toBool(row.value(QStringLiteral("priv")));
    return true;
}

// ---- the list -------------------------------------------------------------------

QString listQuery(const QString &condition, const QString &order) { return kSelectList + condition + order; }

QHash<qint32, QString> categoryNames(mDatabase &db, qint32 owner)
{
    QHash<qint32, QString> names;
    QSqlQuery q = db.exec(kSelectCategories, {owner});
    if (db.error()) return names;
    while (q.next()) names.insert(mDatabase::toInt(q.value(0)), mDatabase::toText(q.value(1)));
    return names;
}

// ---- deleting -------------------------------------------------------------------

bool removeEntry(mDatabase &db, const mSession &s, qint32 key, bool entry, DeleteFailure &why)
{
    why = DeleteFailure::None;
    // The notes file joins the journal's connection, so that the entry, its
    // immunisation record and its note go in one transaction or not at all.
    if (s.files.notes.isEmpty() || !db.attach(s.files.notes, kNoteSchema)) {
        why = DeleteFailure::NotesClosed;
        return false;
    }
    bool ok = false;
    {
        mTransaction t(db);
        QStringList deletes;
        if (entry) deletes << kDeleteMain;
        deletes << kDeleteImmu << kDeleteNotes;
        ok = t.started();
        for (const QString &sql : std::as_const(deletes)) {
            if (!ok) break;
            db.exec(sql, {key, s.id});
            ok = !db.error();
        }
        ok = ok && t.commit();
    }
    db.exec(QStringLiteral("detach database ") + kNoteSchema);
    if (!ok) why = DeleteFailure::Failed;
    return ok;
}

// ---- the immunisation record filed under an entry --------------------------------

bool hasImmunisation(const mSession &s, qint32 key)
{
    mDatabase db(s.files.journal);
    if (!db.connect()) return false;
    return !db.rows(kSelectImmu, {key, s.id}).isEmpty();
}

void removeImmunisation(const mSession &s, qint32 key)
{
    mDatabase db(s.files.journal);
    if (!db.connect()) return;
    if (db.rows(kSelectImmu, {key, s.id}).size() == 1) db.exec(kDeleteImmu, {key, s.id});
}

bool moveImmunisation(const mSession &s, qint32 from, qint32 to)
{
    mDatabase db(s.files.journal);
    if (!db.connect()) return false;
    db.exec(kMoveImmu, {to, from, s.id});
    return !db.error();
}

// ---- merging an import ----------------------------------------------------------

bool merge(const mSession &s, const QList<mImportRecords::Entry> &entries,
           const std::function<const mImportRecords::Note *(qint32)> &noteOf, QString &why, const Cipher &cipher)
{
    mDatabase db(s.files.journal);
    if (!db.connect()) {
        why = QStringLiteral("the journal file can't be opened");
        return false;
    }
    if (s.files.notes.isEmpty() || !db.attach(s.files.notes, kNoteSchema)) {
        why = QStringLiteral("the notes file %1 can't be opened").arg(mSchema::kNotesFile);
        return false;
    }
    const qint32 owner = s.id;
    const bool encrypt = s.encrypt;

    // A page cache (64 MB for this connection, which closes after) that holds a
    // large import, so the engine does not spill pages, and sync its journal,
    // in the middle of the transaction.
    db.exec(QStringLiteral("pragma main.cache_size=-65536"));
    db.exec(QStringLiteral("pragma note.cache_size=-65536"));
    mTransaction t(db);
    if (!t.started()) {
        why = db.errorText();
        return false;
    }
    // Keys in use: entries of every account, the account's own notes, and the
    // categories an entry may name (built-in ones and the account's own). Read
    // once; each new key is probed upward among them.
    mRecordKey::FreeKeys usedMain, usedNote;
    QSet<qint32> categories;
    if (!readKeys(db, QStringLiteral("select id from main"), {}, usedMain) ||
        !readKeys(db, QStringLiteral("select id from note.kvJL where ownr=?"), {owner}, usedNote) ||
        !readKeys(db, kSelectCategories, {owner}, categories)) {
        why = db.errorText();
        return false;
    }
    // Without a cipher given, one keyed once for every text (each starts the key stream afresh).
    std::unique_ptr<mCipher> own;
    if (encrypt && !cipher) own = std::make_unique<mCipher>(s.key);
    auto stored = [&](const QString &text, QString &out) {
        if (!encrypt) {
            out = text;
            return true;
        }
        return cipher ? cipher(text, true, out) : own->encrypt(text, out);
    };

    // One statement each, prepared once for every row.
    mDatabase::Statement insertMain = db.statement(QStringLiteral(
        "insert into main (id, ownr, desc, hide, evnt, sdat, edat, dunk, clas, priv, dadd, vers) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    mDatabase::Statement insertNote = db.statement(QStringLiteral(
        "insert into note.kvJL (id, main, ownr, desc, hide, dadd, vers) values (?, ?, ?, ?, ?, ?, ?)"));
    if (!insertMain.isValid() || !insertNote.isValid()) {
        why = db.errorText();
        return false;
    }
    const QVariant noDate(QMetaType::fromType<QString>());
    const QVariant vOwner(owner), vHide(encrypt ? 1 : 0), vToday(mDatabase::today()),
        vVersion(mSchema::kRowVersion);
    QString desc;
    int n = 0;
    for (const mImportRecords::Entry &e : entries) {
        ++n;
        const qint32 id = usedMain.take(e.id);
        if (id == 0) {
            why = QStringLiteral("no free key is left for entry %1").arg(n);
            return false;
        }
        if (!stored(e.desc, desc)) {
            why = QStringLiteral("the text of entry %1 could not be enciphered").arg(n);
            return false;
        }
        const qint32 clas = categories.contains(e.clas) ? e.clas : 0;
        if (!insertMain.run({id, vOwner, desc, vHide, e.evnt ? 1 : 0, e.sdat.isEmpty() ? noDate : QVariant(e.sdat),
                             e.edat.isEmpty() ? noDate : QVariant(e.edat), e.dunk ? 1 : 0, clas, e.priv ? 1 : 0, vToday,
                             vVersion})) {
            why = QStringLiteral("entry %1 could not be written (%2)").arg(n).arg(db.errorText());
            return false;
        }

        const mImportRecords::Note *note = noteOf ? noteOf(e.id) : nullptr;
        if (!note) continue;
        const qint32 nid = usedNote.take(note->id);
        if (nid == 0 || !stored(note->desc, desc)) {
            why = QStringLiteral("the note of entry %1 could not be %2").arg(n).arg(
                nid == 0 ? QStringLiteral("given a key") : QStringLiteral("enciphered"));
            return false;
        }
        if (!insertNote.run({nid, id, vOwner, desc, vHide, vToday, vVersion})) {
            why = QStringLiteral("the note of entry %1 could not be written (%2)").arg(n).arg(db.errorText());
            return false;
        }
    }
    if (!t.commit()) {
        why = db.errorText();
        return false;
    }
    return true;
}

} // namespace mJournal
