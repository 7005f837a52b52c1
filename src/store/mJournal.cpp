#include "mJournal.h"

#include "mCategories.h"
#include "mDatabase.h"
#include "mEncryption.h"
#include "mNotes.h"
#include "mPending.h"
#include "mRecordKey.h"
#include "mSchema.h"

#include <QDate>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>
#include <optional>

namespace mJournal {

namespace {
const QString kSelectList = QStringLiteral("select id,priv,evnt,desc,sdat,edat,dunk,clas,hide from main where ownr=?");
const QString kSelectCategories = QStringLiteral("select id,name from clas where ownr=0 or ownr=?");
const QString kSelectImmu = QStringLiteral("select id from immu where id=? and ownr=?");
const QString kSelectImmuAny = QStringLiteral("select 1 from immu where id=?");
const QString kDeleteImmu = QStringLiteral("delete from immu where id=? and ownr=?");
const QString kMoveImmu = QStringLiteral("update immu set id=? where id=? and ownr=?");
const QString kDeleteMain = QStringLiteral("delete from main where id=? and ownr=?");
const QString kDeleteNotes = QStringLiteral("delete from note.kvJL where main=? and ownr=?");
const QString kNoteSchema = QStringLiteral("note");
// The built-in category of immunisation records.
constexpr qint32 kImmunisationCategory = 2;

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

// The category an imported entry is filed under. Its key holds where it is
// built-in or the account's own (and, where the file names the category, has
// that name); otherwise the account's own or a built-in category of the name
// the file gives, or that the key has in this journal file (another account's
// category), takes it: the account's own before a built-in one, then the
// lowest key. An entry that named a category none of these finds is `lost`.
class CategoryMatch {
public:
    bool read(mDatabase &db, qint32 owner)
    {
        return db.read(QStringLiteral("select id,ownr,name from clas order by id"), {}, [&](const mDatabase::Row &row) {
            const qint32 id = row.toInt(0), ownr = row.toInt(1);
            const QString name = row.toText(2);
            m_anyName.insert(id, name);
            if (ownr != owner && ownr != 0) return true;
            m_usable.insert(id);
            // Keys come in rising order: the first of a name stays, an own one replaces a built-in one.
            const auto it = m_byName.constFind(name);
            if (it == m_byName.cend() || (it->second == 0 && ownr != 0)) m_byName.insert(name, {id, ownr});
            return true;
        });
    }
    // `name` is the category's name where the file gives it or this journal
    // file knows the key (empty otherwise): what a lost entry named.
    qint32 match(const mImported::Entry &e, bool &lost, QString *lostName = nullptr) const
    {
        lost = false;
        if (e.clas == 0) return 0;
        const bool usable = m_usable.contains(e.clas);
        QString name;
        if (e.hasClasName) {
            if (usable && m_anyName.value(e.clas) == e.clasName) return e.clas;
            name = e.clasName;
        } else {
            if (usable) return e.clas;
            const auto known = m_anyName.constFind(e.clas);
            if (known == m_anyName.cend()) {
                lost = true;
                return 0;
            }
            name = *known;
        }
        if (lostName) *lostName = name;
        const auto found = m_byName.constFind(name);
        if (found != m_byName.cend()) return found->first;
        // "-----" is the export's name for a key that named no category: the entry had none.
        lost = !(e.hasClasName && name == QLatin1StringView(mImported::kNoCategory));
        return 0;
    }

private:
    QSet<qint32> m_usable;                              // built-in and the account's own
    QHash<qint32, QString> m_anyName;                   // every category of the file
    QHash<QString, std::pair<qint32, qint32>> m_byName; // usable ones: name -> key, owner
};

bool readKeys(mDatabase &db, const QString &sql, const QVariantList &values, mRecordKey::FreeKeys &keys)
{
    return db.read(sql, values, [&](const mDatabase::Row &row) {
        keys.add(row.toInt(0));
        return true;
    });
}
} // namespace

const QString kOpenEnd = QStringLiteral("9999-01-01");
const QString kContinuing = QStringLiteral("Continuing");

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
    columns << "dunk"
            << "clas"
            << "priv"
            << "hide"
            << "dadd"
            << "vers";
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

QString listPartQuery(const QString &condition)
{
    return kSelectList + QStringLiteral(" and id between ? and ?") + condition;
}

bool keySpan(mDatabase &db, qint64 &low, qint64 &high)
{
    // Each end on its own: the engine finds either from the table's tree alone.
    const QList<QVariantList> rows =
        db.rows(QStringLiteral("select (select min(id) from main), (select max(id) from main)"));
    if (db.error() || rows.isEmpty() || rows.first().size() < 2) return false;
    const QVariant &first = rows.first().at(0), &last = rows.first().at(1);
    if (first.isNull() || last.isNull()) return false;
    low = first.toLongLong();
    high = last.toLongLong();
    return low <= high;
}

bool categoryNames(mDatabase &db, qint32 owner, QHash<qint32, QString> &names)
{
    names.clear();
    // A category that damage hides is not shown as none: the table's pages are checked first.
    return mCategories::check(db) && db.read(kSelectCategories, {owner}, [&](const mDatabase::Row &row) {
        names.insert(row.toInt(0), row.toText(1));
        return true;
    });
}

// ---- adding ---------------------------------------------------------------------

bool addEntry(mDatabase &db, const mSession &s, qint32 key, const QStringList &columns, const QVariantList &values,
              const Filed &filed, AddFailure &why)
{
    why = AddFailure::None;
    const bool moveNote = filed.note != 0 && filed.note != key;
    const bool moveImmu = filed.immunisation != 0 && filed.immunisation != key;
    // A note that moves puts the notes file into the journal's connection: the
    // entry and what was filed for it are stored in one transaction or not at all.
    std::optional<mDatabase::Attached> notes;
    if (moveNote) notes.emplace(db, s.files.notes, kNoteSchema);
    if (notes && !notes->ok()) {
        why = AddFailure::NotesClosed;
        return false;
    }
    bool ok = false;
    {
        mTransaction t(db);
        ok = t.started() && db.insert(mSchema::kMain, columns, values);
        if (ok && moveImmu) {
            db.exec(kMoveImmu, {key, filed.immunisation, s.id});
            ok = !db.error();
        }
        if (ok && moveNote && !mNotes::moveIn(db, kNoteSchema, s.id, filed.note, key)) {
            why = AddFailure::Notes;
            ok = false;
        }
        // The entry is saved: it is no longer pending.
        ok = ok && mPending::end(db, QStringLiteral("main"), s.id, filed.pending);
        ok = ok && t.commit();
    }
    if (!ok && why == AddFailure::None) why = AddFailure::Journal;
    if (ok) why = AddFailure::None;
    return ok;
}

namespace {
// What is filed under `key` besides the account's own note (`noteKey` under
// entry key `noteEntry`) and immunisation record (under `immuKey`) that a
// recovery moves: an entry, an immunisation record or a note of any account.
// False when a table can't be read.
bool onlyOwnAt(mDatabase &db, qint32 key, qint32 owner, qint32 noteEntry, qint32 noteKey, qint32 immuKey, bool &free)
{
    free = false;
    const QList<QVariantList> entries = db.rows(QStringLiteral("select 1 from main where id=?"), {key});
    if (db.error()) return false;
    if (!entries.isEmpty()) return true;
    const QList<QVariantList> records = db.rows(QStringLiteral("select ownr from immu where id=?"), {key});
    if (db.error()) return false;
    for (const QVariantList &r : records)
        if (key != immuKey || mDatabase::toInt(r.value(0)) != owner) return true;
    const QList<QVariantList> notes =
        db.rows(QStringLiteral("select ownr, id from %1.kvJL where main=?").arg(kNoteSchema), {key});
    if (db.error()) return false;
    for (const QVariantList &r : notes)
        if (key != noteEntry || mDatabase::toInt(r.value(0)) != owner || mDatabase::toInt(r.value(1)) != noteKey)
            return true;
    free = true;
    return true;
}

// The account's records of new entries (mPending), in the order they were made.
struct Pending {
    qint64 id = 0;
    qint32 note = 0, nkey = 0, immu = 0, main = 0;
};
bool readPending(mDatabase &db, qint32 owner, QList<Pending> &out)
{
    out.clear();
    return db.read(QStringLiteral("select id, note, nkey, immu, main from pend where ownr=? order by id"), {owner},
                   [&](const mDatabase::Row &row) {
                       out.append({row.value(0).toLongLong(), row.toInt(1), row.toInt(2), row.toInt(3), row.toInt(4)});
                       return true;
                   });
}
} // namespace

namespace {
// freeKey with the notes file attached as `notes`.
bool freeKeyIn(mDatabase &db, const QString &notes, qint32 start, qint32 &key, const QSet<qint32> &held = {})
{
    // A key no row is found to hold is free only over sound pages: a record that damage hides would lose its key.
    if (!db.checkBeforeDecide(QStringLiteral("main"), mSchema::kImmu) || !db.checkBeforeDecide(notes, mSchema::kNote))
        return false;
    const QString noteAt = QStringLiteral("select 1 from %1.kvJL where main=? limit 1").arg(notes);
    // Each key tried is the next one no entry has; one that an immunisation record or a note holds sends the
    // probe on past it. A key tried twice: the probe went round every key.
    QSet<qint32> tried;
    for (qint32 from = start;;) {
        qint32 k = 0;
        if (!mRecordKey::freeKey(db, mSchema::kMain, from, k)) return false;
        if (tried.contains(k)) return false;
        tried.insert(k);
        // What the new entry itself holds there goes with it.
        if (held.contains(k)) {
            key = k;
            return true;
        }
        const bool record = !db.rows(kSelectImmuAny, {k}).isEmpty();
        if (db.error()) return false;
        const bool note = !record && !db.rows(noteAt, {k}).isEmpty();
        if (db.error()) return false;
        if (!record && !note) {
            key = k;
            return true;
        }
        from = mRecordKey::nextKey(k);
    }
}
} // namespace

bool freeKey(mDatabase &db, const QString &notesFile, qint32 start, qint32 &key, const QSet<qint32> &held)
{
    const mDatabase::Attached notes(db, notesFile, kNoteSchema);
    return notes.ok() && freeKeyIn(db, kNoteSchema, start, key, held);
}

bool recoverPending(const mSession &s, const QString &text, LeftOvers &out, QString *cause, const Cipher &cipher)
{
    out = {};
    if (cause) cause->clear();
    mDatabase db(s.files.journal);
    // A journal that can't be opened or read is told by the list: no record read is no record acted on.
    if (!db.connect() || !mPending::hasTable(db, QStringLiteral("main"))) return true;
    QList<Pending> pending;
    // Most logins find none: one small read.
    if (!readPending(db, s.id, pending) || pending.isEmpty()) return true;
    const auto told = qScopeGuard([&] {
        if (cause && db.error()) *cause = db.cause();
    });
    const mDatabase::Attached notes(db, s.files.notes, kNoteSchema);
    if (!notes.ok()) {
        if (cause && !db.error()) *cause = QStringLiteral("The notes file %1 can't be opened.").arg(mSchema::kNotesFile);
        return false;
    }
    {
        mTransaction t(db);
        if (!t.started() || !db.checkBeforeDecide(QStringLiteral("main"), mSchema::kMain)
            || !db.checkBeforeDecide(QStringLiteral("main"), mSchema::kImmu)
            || !db.checkBeforeDecide(QStringLiteral("main"), mPending::kTable) || !db.checkBeforeDecide(kNoteSchema)
            || !readPending(db, s.id, pending))
            return false;
        const QVariant noDate(QMetaType::fromType<QString>());
        for (const Pending &p : std::as_const(pending)) {
            if (p.main != 0) continue; // recovered at an earlier login, not yet told
            // What is still filed as recorded, under a key no entry of the account has.
            auto ownEntryAt = [&](qint32 key, bool &has) {
                has = !db.rows(QStringLiteral("select 1 from main where id=? and ownr=?"), {key, s.id}).isEmpty();
                return !db.error();
            };
            QString noted, given;
            bool note = false, record = false, has = false;
            if (p.note != 0) {
                const QList<QVariantList> r =
                    db.rows(QStringLiteral("select min(dadd), count(*) from %1.kvJL where id=? and main=? and ownr=?")
                                .arg(kNoteSchema),
                            {p.nkey, p.note, s.id});
                if (db.error() || !ownEntryAt(p.note, has)) return false;
                note = !has && !r.isEmpty() && mDatabase::toInt(r.first().value(1)) > 0;
                if (note) noted = mDatabase::toText(r.first().value(0));
            }
            if (p.immu != 0) {
                const QList<QVariantList> r = db.rows(QStringLiteral("select dimm from immu where id=? and ownr=?"),
                                                      {p.immu, s.id});
                if (db.error() || !ownEntryAt(p.immu, has)) return false;
                record = !has && !r.isEmpty();
                if (record) given = mDatabase::toText(r.first().value(0));
            }
            if (!note && !record) {
                // Nothing of it is left as recorded: nothing to recover, nothing to tell.
                db.exec(QStringLiteral("delete from pend where id=?"), {p.id});
                if (db.error()) return false;
                continue;
            }
            // Its note's key, else its record's, where nothing else is filed; else a free key.
            const qint32 ownNote = note ? p.note : 0, ownImmu = record ? p.immu : 0;
            qint32 key = 0;
            for (const qint32 candidate : {ownNote, ownImmu}) {
                bool free = false;
                if (candidate == 0 || key != 0) continue;
                if (!onlyOwnAt(db, candidate, s.id, ownNote, p.nkey, ownImmu, free)) return false;
                if (free) key = candidate;
            }
            if (key == 0 && !freeKeyIn(db, kNoteSchema, note ? p.note : p.immu, key)) {
                if (cause && !db.error()) *cause = QStringLiteral("No key is free for an entry of their own.");
                return false;
            }
            if (record && key != p.immu) {
                db.exec(kMoveImmu, {key, p.immu, s.id});
                if (db.error()) return false;
            }
            if (note && key != p.note) {
                db.exec(QStringLiteral("update %1.kvJL set main=? where id=? and main=? and ownr=?").arg(kNoteSchema),
                        {key, p.nkey, p.note, s.id});
                if (db.error()) return false;
            }
            Entry e;
            e.desc = text;
            // Dated by the day what was filed tells (uncertain), else today.
            e.sdat = mDatabase::today();
            for (const QString &day : {noted, given})
                if (QDate::fromString(day.left(10), Qt::ISODate).isValid()) e.sdat = day.left(10);
            e.dunk = true;
            e.clas = record ? kImmunisationCategory : 0;
            QStringList columns;
            QVariantList values;
            if (!newRow(s, key, e, columns, values, cipher)) {
                if (cause) *cause = QStringLiteral("The entry's description could not be enciphered.");
                return false;
            }
            if (!db.insert(mSchema::kMain, columns, values)) return false;
            // Kept, with its entry's key, until the person was told.
            db.exec(QStringLiteral("update pend set main=?, note=?, immu=? where id=?"),
                    {key, note ? key : 0, record ? key : 0, p.id});
            if (db.error()) return false;
        }
        if (!t.commit()) return false;
    }
    // Every entry recovered and not yet told, this time or before.
    if (!readPending(db, s.id, pending)) return false;
    for (const Pending &p : std::as_const(pending)) {
        if (p.main == 0) continue;
        ++out.entries;
        out.notes = out.notes || p.note != 0;
        out.immunisations = out.immunisations || p.immu != 0;
    }
    return true;
}

void pendingTold(const mSession &s)
{
    mDatabase db(s.files.journal);
    if (!db.connect() || !mPending::hasTable(db, QStringLiteral("main"))) return;
    // A record that stays (a failed delete) is told again at the next login: never lost untold.
    db.exec(QStringLiteral("delete from pend where ownr=? and main<>0"), {s.id});
}

bool abandonEntry(const mSession &s, const Filed &filed, QString *cause)
{
    if (cause) cause->clear();
    if (filed.note == 0 && filed.immunisation == 0 && filed.pending == 0) return true;
    mDatabase db(s.files.journal);
    const auto told = qScopeGuard([&] {
        if (cause && db.error()) *cause = db.cause();
    });
    if (!db.connect()) return false;
    const bool notes = filed.note != 0;
    std::optional<mDatabase::Attached> notesFile;
    if (notes) notesFile.emplace(db, s.files.notes, kNoteSchema);
    if (notesFile && !notesFile->ok()) {
        if (cause && !db.error()) *cause = QStringLiteral("The notes file %1 can't be opened.").arg(mSchema::kNotesFile);
        return false;
    }
    bool ok = false;
    {
        mTransaction t(db);
        ok = t.started();
        if (ok && notes) {
            // Its one note goes (two under the key are shown as none and never deleted), after a check of the
            // notes file's pages: one that damage hides is never taken for none.
            ok = db.checkBeforeDecide(kNoteSchema);
            const QList<QVariantList> ids =
                ok ? db.rows(QStringLiteral("select id from %1.kvJL where main=? and ownr=?").arg(kNoteSchema),
                             {filed.note, s.id})
                   : QList<QVariantList>();
            ok = ok && !db.error();
            if (ok && ids.size() == 1) {
                db.exec(QStringLiteral("delete from %1.kvJL where id=? and main=? and ownr=?").arg(kNoteSchema),
                        {mDatabase::toInt(ids.first().value(0)), filed.note, s.id});
                ok = !db.error();
            }
        }
        if (ok && filed.immunisation != 0) {
            db.exec(kDeleteImmu, {filed.immunisation, s.id});
            ok = !db.error();
        }
        ok = ok && mPending::end(db, QStringLiteral("main"), s.id, filed.pending) && t.commit();
    }
    return ok;
}

// ---- deleting -------------------------------------------------------------------

bool removeEntry(mDatabase &db, const mSession &s, qint32 key, bool entry, DeleteFailure &why)
{
    why = DeleteFailure::None;
    // The notes file joins the journal's connection, so that the entry, its
    // immunisation record and its note go in one transaction or not at all.
    const mDatabase::Attached notes(db, s.files.notes, kNoteSchema);
    if (!notes.ok()) {
        why = DeleteFailure::NotesClosed;
        return false;
    }
    bool ok = false;
    bool rowGone = false;
    {
        mTransaction t(db);
        // The notes go by their entry's key, not their own: one that damage hides would stay behind, and be
        // taken for the note of a later entry under that key. The notes file's pages are checked first.
        ok = t.started() && db.checkBeforeDecide(kNoteSchema);
        if (ok && entry) {
            // What is filed under the entry goes only with its row: a row the file doesn't give back (damage
            // hides it) deletes nothing.
            const int removed = db.exec(kDeleteMain, {key, s.id}).numRowsAffected();
            ok = !db.error();
            if (ok && removed != 1) {
                ok = false;
                rowGone = db.checkBeforeDecide(QStringLiteral("main"), mSchema::kMain);
            }
        }
        if (ok) {
            // The record goes by its key; none given back is "no record" only over sound pages of its table: one
            // that damage hides would stay behind, filed under a key a later entry may take.
            const int removed = db.exec(kDeleteImmu, {key, s.id}).numRowsAffected();
            ok = !db.error() && (removed == 1 || db.checkBeforeDecide(QStringLiteral("main"), mSchema::kImmu));
        }
        if (ok) {
            db.exec(kDeleteNotes, {key, s.id});
            ok = !db.error();
        }
        ok = ok && t.commit();
    }
    if (!ok) why = rowGone ? DeleteFailure::NoRow : DeleteFailure::Failed;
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

// ---- merging an import ----------------------------------------------------------

bool uncategorized(const mSession &s, const QList<mImported::Entry> &entries, int &count, QStringList &names,
                   QString &why, QString *cause)
{
    count = 0;
    names.clear();
    if (cause) cause->clear();
    mDatabase db(s.files.journal);
    const auto told = qScopeGuard([&] {
        if (cause) *cause = db.cause();
    });
    CategoryMatch categories;
    if (!db.connect()) {
        why = QStringLiteral("the journal file can't be opened");
        return false;
    }
    // The count decides a question: a damaged page of the categories is found first.
    if (!mCategories::check(db) || !categories.read(db, s.id)) {
        why = db.errorText();
        return false;
    }
    for (const mImported::Entry &e : entries) {
        bool lost = false;
        QString name;
        categories.match(e, lost, &name);
        if (!lost) continue;
        ++count;
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    return true;
}

bool merge(const mSession &s, const QList<mImported::Entry> &entries,
           const std::function<const mImported::Note *(qint32)> &noteOf, QString &why, int &withoutCategory,
           const Cipher &cipher, QString *cause)
{
    withoutCategory = 0;
    if (cause) cause->clear();
    mDatabase db(s.files.journal);
    // Whatever way it fails, the disk's or the file's part is told too.
    const auto told = qScopeGuard([&] {
        if (cause) *cause = db.cause();
    });
    if (!db.connect()) {
        why = QStringLiteral("the journal file can't be opened");
        return false;
    }
    const mDatabase::Attached notes(db, s.files.notes, kNoteSchema);
    if (!notes.ok()) {
        why = QStringLiteral("the notes file %1 can't be opened").arg(mSchema::kNotesFile);
        return false;
    }
    // Both files are read whole (keys, categories) and written: a damaged page
    // is found before anything is merged into them.
    if (!db.checkWhole() || !db.checkWhole(kNoteSchema)) {
        why = db.errorText();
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
    // Keys in use: the keys entries, immunisation records and notes of every
    // account are filed under, and the account's own notes' keys, read once; each new key is probed upward among them. The categories of the
    // file, read once, file each entry.
    mRecordKey::FreeKeys usedMain, usedNote;
    CategoryMatch categories;
    // A new entry's key is one no entry, immunisation record or note of any account is filed under.
    if (!readKeys(db, QStringLiteral("select id from main"), {}, usedMain)
        || !readKeys(db, QStringLiteral("select id from immu"), {}, usedMain)
        || !readKeys(db, QStringLiteral("select distinct main from note.kvJL"), {}, usedMain)
        || !readKeys(db, QStringLiteral("select id from note.kvJL where ownr=?"), {owner}, usedNote)
        || !categories.read(db, owner)) {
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

    // One statement each, prepared once for every row. A statement refused is told at once: the next
    // prepare would clear its cause.
    mDatabase::Statement insertMain = db.statement(
        QStringLiteral("insert into main (id, ownr, desc, hide, evnt, sdat, edat, dunk, clas, priv, dadd, vers) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!insertMain.isValid()) {
        why = db.errorText();
        return false;
    }
    mDatabase::Statement insertNote = db.statement(
        QStringLiteral("insert into note.kvJL (id, main, ownr, desc, hide, dadd, vers) values (?, ?, ?, ?, ?, ?, ?)"));
    if (!insertNote.isValid()) {
        why = db.errorText();
        return false;
    }
    const QVariant noDate(QMetaType::fromType<QString>());
    const QVariant vOwner(owner), vHide(encrypt ? 1 : 0), vToday(mDatabase::today()),
        vVersion(mDatabase::text(mSchema::kRowVersion));
    QString desc;
    int n = 0;
    for (const mImported::Entry &e : entries) {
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
        bool lost = false;
        const qint32 clas = categories.match(e, lost);
        if (lost) ++withoutCategory;
        if (!insertMain.run({id, vOwner, desc, vHide, e.evnt ? 1 : 0, e.sdat.isEmpty() ? noDate : QVariant(e.sdat),
                             e.edat.isEmpty() ? noDate : QVariant(e.edat), e.dunk ? 1 : 0, clas, e.priv ? 1 : 0, vToday,
                             vVersion})) {
            why = QStringLiteral("entry %1 could not be written (%2)").arg(n).arg(db.errorText());
            return false;
        }

        const mImported::Note *note = noteOf ? noteOf(e.id) : nullptr;
        if (!note) continue;
        const qint32 nid = usedNote.take(note->id);
        if (nid == 0 || !stored(note->desc, desc)) {
            why = QStringLiteral("the note of entry %1 could not be %2")
                      .arg(n)
                      .arg(nid == 0 ? QStringLiteral("given a key") : QStringLiteral("enciphered"));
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
