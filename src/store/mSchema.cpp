#include "store/mSchema.h"

#include "store/mDatabase.h"
#include "store/mRecordKey.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <optional>

namespace mSchema {

const QString kCreateMain = QStringLiteral(
    "create table main (id integer primary key not null, ownr integer, desc blob, evnt boolean, sdat date, "
    "edat date, dunk boolean, clas integer, priv boolean, hide boolean, dadd date, dmod date, vers string)");
const QString kCreateClas = QStringLiteral(
    "create table clas (id integer primary key not null, name string, ownr integer, dadd date, dmod date, "
    "vers string)");
const QString kCreateImmu = QStringLiteral(
    "create table immu (id integer primary key not null, ownr integer, immu integer, name string, dimm date, "
    "dadd date, dmod date, vers string)");
const QString kCreateNote = QStringLiteral(
    "create table kvJL (id integer not null, desc blob, ownr integer, main integer, hide boolean, dadd date, "
    "dmod date, vers string)");
const QString kCreateGnrl = QStringLiteral(
    "create table gnrl (id integer primary key not null, bday date, male boolean, stat smallint, dadd date, "
    "dmod date, vers string)");
const QString kCreateMedi = QStringLiteral(
    "create table medi (id integer primary key not null, mphy string, mnum integer, mspn boolean, hval double, "
    "hunt smallint, wval double, wunt smallint, thrm boolean, blut smallint, rhes boolean, dadd date, dmod date, "
    "vers string)");
const QString kCreateRefr = QStringLiteral(
    "create table refr (id integer primary key not null, name string, type smallint, phon string, mail string, "
    "adir boolean, adnr boolean, dadd date, dmod date, vers string)");
const QString kCreateLogn = QStringLiteral(
    "create table logn (id integer primary key not null, pnom string, mnom string, snom string, phn string, "
    "user string, pwd blob, sask string, sans string, hide boolean, dadd date, dmod date, vers string)");

const QString kCategories = QStringLiteral(
    "Growth Tracking%Immunization Record%Allergies%Medications%Medical Tests/Surgery%Obstetrical History%"
    "Biographical (General)%Positive Life Events%Traumatic Experience%Travel Log%Education%Future Goals");

namespace {
QString fileOf(const QString &table)
{
    for (const QString &t : {kMain, kClas, kImmu})
        if (t.compare(table, Qt::CaseInsensitive) == 0) return kJournalFile;
    if (kNote.compare(table, Qt::CaseInsensitive) == 0) return kNotesFile;
    for (const QString &t : {kGnrl, kMedi, kRefr})
        if (t.compare(table, Qt::CaseInsensitive) == 0) return kBioFile;
    if (kLogn.compare(table, Qt::CaseInsensitive) == 0) return kUsersFile;
    return table;
}

} // namespace

QStringList tablesOf(const QString &fileName)
{
    if (fileName == kJournalFile) return {kMain, kClas, kImmu};
    if (fileName == kNotesFile) return {kNote};
    if (fileName == kBioFile) return {kGnrl, kMedi, kRefr};
    if (fileName == kUsersFile) return {kLogn};
    return {};
}

QString fileWords(const QString &fileName)
{
    if (fileName == kJournalFile) return QStringLiteral("the journal file");
    if (fileName == kNotesFile) return QStringLiteral("the notes file");
    if (fileName == kBioFile) return QStringLiteral("the bio data file");
    if (fileName == kUsersFile) return QStringLiteral("the users file");
    return fileName;
}

QString placedCause(const QString &cause, const QString &file)
{
    if (cause != mDatabase::kDiskFull) return cause;
    return QStringLiteral("The disk that holds the data folder %1 is full.")
        .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
}

QString importFailed(const QString &failed, const QString &why, const QString &cause, const QString &file,
                     const QString &nothing)
{
    if (cause.isEmpty()) return failed + QStringLiteral(": ") + why + QStringLiteral(". ") + nothing;
    return failed + QStringLiteral(". ") + placedCause(cause, file) + QLatin1Char(' ') + nothing;
}

QString passwordDamaged(const QString &cause, const QString &file)
{
    if (cause.isEmpty()) return kPasswordNotWritten;
    return QStringLiteral("Your password was not changed. %1  Nothing was changed.").arg(placedCause(cause, file));
}

QString encipherFailed(bool encrypt, const QString &cause, const QString &file)
{
    const QString step = QStringLiteral("Your entries and notes were not %1.")
                             .arg(encrypt ? QStringLiteral("enciphered") : QStringLiteral("deciphered"));
    return mDatabase::withCause(step, placedCause(cause, file), QStringLiteral("Nothing was changed."));
}

QString upgradeFailed(const QStringList &files, const QString &cause, const QString &journalFile)
{
    const QString kept =
        QStringLiteral("The files have been left as they were, and the update is tried again at the next start.");
    // A damaged file is the one named, once.
    QString what;
    const QString damaged = mDatabase::damagedName(cause, &what);
    if (!damaged.isEmpty())
        return mDatabase::withCause(
            QStringLiteral("Failed to update the database file %1: it is %2.").arg(damaged, what), {}, kept);
    const QString failed = files.size() > 1
                               ? mRecordKey::fill(mRecordKey::fill(kUpdateFilesFailed, QStringLiteral("%DBF%"), files[0]),
                                                  QStringLiteral("%DBF%"), files[1])
                               : mRecordKey::fill(kUpdateFailed, QStringLiteral("%DBF%"), files.value(0, kJournalFile));
    return mDatabase::withCause(failed, placedCause(cause, journalFile), kept);
}

QString failedIn(const QString &message, const QString &table, const QString &cause)
{
    // The journal someone else changed, found sound and taken: that is the whole of what is told.
    if (mDatabase::isChangedCause(cause)) return cause;
    // A damaged file is the one the message names, once: never another file first.
    QString what;
    const QString damaged = mDatabase::damagedName(cause, &what);
    if (!damaged.isEmpty() && message.contains(QLatin1String("%DBF%")) && message.endsWith(QLatin1Char('.')))
        return mRecordKey::fill(message.chopped(1), QStringLiteral("%DBF%"), damaged)
               + QStringLiteral(": it is %1.").arg(what);
    // So is a data file moved, removed or replaced while running: named once, as the file the step failed on.
    static const QString head = QStringLiteral("The file "), tail = QStringLiteral(" cannot be written.");
    if (cause.startsWith(head) && message.contains(QLatin1String("%DBF%")) && message.endsWith(QLatin1Char('.'))) {
        const qsizetype space = cause.indexOf(QLatin1Char(' '), head.size());
        const QString name = space > 0 ? cause.mid(head.size(), space - head.size()) : QString();
        const QString rest = space > 0 ? cause.mid(space + 1) : QString();
        if (!tablesOf(name).isEmpty()
            && (rest.startsWith(QLatin1String("was moved or removed ")) || rest.startsWith(QLatin1String("was replaced "))
                || rest.startsWith(QLatin1String("was changed by another program "))))
            return mRecordKey::fill(message.chopped(1), QStringLiteral("%DBF%"), name) + QStringLiteral(": it ") + rest;
    }
    // A data file that can't be written is the one named, before any other the step touched.
    QString file = fileOf(table);
    if (cause.startsWith(head) && cause.endsWith(tail)) {
        const QString name = cause.mid(head.size(), cause.size() - head.size() - tail.size());
        if (!tablesOf(name).isEmpty()) file = name;
    }
    return mDatabase::withCause(mRecordKey::fill(message, QStringLiteral("%DBF%"), file), cause);
}

QString failedIn(const QString &message, const QString &table, const mDatabase *db)
{
    return failedIn(message, table, db ? db->cause() : QString());
}

bool createTable(mDatabase &db, const QString &statement)
{
    if (!db.isOpen()) return false;
    db.exec(statement);
    return !db.error();
}

bool createCategories(mDatabase &db)
{
    if (!createTable(db, kCreateClas)) return false;
    const QStringList names = kCategories.split(QLatin1Char('%'));
    const QString today = mDatabase::today();
    for (int n = 1; n <= names.size(); ++n) {
        // Blanks only are trimmed from each name.
        QString name = names[n - 1];
        while (name.startsWith(QLatin1Char(' '))) name.remove(0, 1);
        while (name.endsWith(QLatin1Char(' '))) name.chop(1);
        db.insert(kClas,
                  {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("ownr"), QStringLiteral("dadd"),
                   QStringLiteral("vers")},
                  {n, mDatabase::text(name), 0, today, mDatabase::text(kListVersion)});
    }
    return true;
}

namespace {

// One table's conversion: the kinds of its columns in the older layout.
struct Layout {
    QString table;
    QString temp;
    QString create;
    QStringList integers; // missing reads as 0
    QStringList booleans; // missing reads as false
    QStringList dates;    // carried over as stored; missing stays missing
};

const Layout kMainLayout{
    kMain,
    QStringLiteral("mXXX"),
    kCreateMain,
    {QStringLiteral("id"), QStringLiteral("ownr"), QStringLiteral("clas")},
    {QStringLiteral("evnt"), QStringLiteral("priv"), QStringLiteral("dunk")},
    {QStringLiteral("sdat"), QStringLiteral("edat"), QStringLiteral("dadd"), QStringLiteral("dmod")}};
const Layout kNoteLayout{kNote,       QStringLiteral("pXXX"),
                         kCreateNote, {QStringLiteral("id"), QStringLiteral("ownr"), QStringLiteral("main")},
                         {},          {QStringLiteral("dadd"), QStringLiteral("dmod")}};

const QStringList kMainColumns{"id",   "ownr", "desc", "evnt", "sdat", "edat", "dunk",
                               "clas", "priv", "hide", "dadd", "dmod", "vers"};
const QStringList kNoteColumns{"id", "desc", "ownr", "main", "hide", "dadd", "dmod", "vers"};

qint64 countRows(mDatabase &db, const QString &table)
{
    const QList<QVariantList> r = db.rows(QStringLiteral("select count(*) from %1").arg(table));
    return db.error() || r.isEmpty() ? -1 : r.first().value(0).toLongLong();
}

// A table of the file `schema` names on this connection ("main", or an attached file's schema).
QString in(const QString &schema, const QString &table) { return schema + QLatin1Char('.') + table; }

// Whether the table needs converting: a table left over from an interrupted
// conversion, a layout that lacks a column of today's, or a first or last row
// (by rowid) of a version other than the current one (a conversion brings
// every row of a table to it at once, so both ends tell the table's version).
bool needsUpdate(mDatabase &db, const QString &schema, const Layout &L, const QStringList &columns)
{
    if (db.hasTable(L.temp, schema)) return true;
    if (!db.hasTable(L.table, schema)) return false;
    const QStringList have = db.columns(L.table, schema);
    for (const QString &c : columns)
        if (!have.contains(c)) return true;
    const QString table = in(schema, L.table);
    const QList<QVariantList> versions =
        db.rows(QStringLiteral("select vers from (select vers from %1 order by rowid limit 1) "
                               "union all select vers from (select vers from %1 order by rowid desc limit 1)")
                    .arg(table));
    if (db.error()) return false;
    for (const QVariantList &v : versions)
        if (mDatabase::toText(v.value(0)) != kRowVersion) return true;
    return false;
}

// One table's conversion, inside the caller's transaction: the old rows move
// to the temporary table, are copied with the current version, and the old
// table is dropped only when every row is in the new one. Resumes a
// conversion that left its temporary table behind.
bool convertIn(mDatabase &db, const QString &schema, const Layout &L)
{
    const bool resume = db.hasTable(L.temp, schema);
    if (!resume && !db.hasTable(L.table, schema)) return false;
    const QString table = in(schema, L.table), temp = in(schema, L.temp);
    if (!resume) {
        db.exec(QStringLiteral("alter table %1 rename to %2").arg(table, L.temp));
        if (db.error()) return false;
    }
    if (!db.hasTable(L.table, schema)) {
        // "create table <name> (…)" made in the file of `schema`.
        static const QString head = QStringLiteral("create table ");
        db.exec(head + schema + QLatin1Char('.') + L.create.mid(head.size()));
        if (db.error()) return false;
    }

    // The old table's own column names: quoted, whatever they are.
    const QStringList oldColumns = db.columns(L.temp, schema);
    const QStringList &selected = oldColumns;
    QStringList quotedColumns;
    for (const QString &c : oldColumns) quotedColumns << mDatabase::quoted(c);
    const QList<QVariantList> old =
        db.rows(QStringLiteral("select %1 from %2 order by rowid").arg(quotedColumns.join(QLatin1Char(',')), temp));
    if (db.error() || oldColumns.isEmpty()) return false;
    auto colOf = [&](const QVariantList &r, const QString &name) {
        const qsizetype i = selected.indexOf(name);
        return i < 0 ? QVariant() : r.value(i);
    };

    // What an interrupted run copied already, and what the person did in the new table since. That run
    // copied the old rows in order, one commit each: every old row up to the last one found in the new table
    // (same key and owner, added the same day) was copied, and one of them that is no longer there was
    // deleted since. A row of the new table is the person's: never doubled or written over, whatever its
    // text is now. Old rows after the last one found were never copied; one whose key the person's own new
    // row holds goes under a free key.
    QHash<qint32, QList<std::pair<qint32, QString>>> present; // key -> (owner, day added) of each new row
    QSet<qint32> keys;                                         // every key the new table holds
    if (resume) {
        for (const QVariantList &r : db.rows(QStringLiteral("select id, ownr, dadd from %1").arg(table))) {
            const qint32 id = mDatabase::toInt(r.value(0));
            present[id].append({mDatabase::toInt(r.value(1)), mDatabase::toText(r.value(2)).left(10)});
            keys.insert(id);
        }
        if (db.error()) return false;
    }
    auto copiedAlready = [&](const QVariantList &r) {
        const qint32 owner = mDatabase::toInt(colOf(r, QStringLiteral("ownr")));
        const QString added = mDatabase::toText(colOf(r, QStringLiteral("dadd"))).left(10);
        for (const auto &[o, d] : present.value(mDatabase::toInt(colOf(r, QStringLiteral("id")))))
            if (o == owner && (d.isEmpty() || d == added)) return true;
        return false;
    };
    qsizetype lastCopied = -1;
    if (resume)
        for (qsizetype i = 0; i < old.size(); ++i)
            if (copiedAlready(old[i])) lastCopied = i;
    const qint64 before = countRows(db, table);
    if (before < 0) return false;

    QStringList columns = L.integers + L.booleans + L.dates;
    columns << QStringLiteral("desc") << QStringLiteral("hide") << QStringLiteral("vers");
    const bool hadHide = oldColumns.contains(QStringLiteral("hide"));
    qint64 inserted = 0, matched = 0;
    for (qsizetype i = 0; i < old.size(); ++i) {
        const QVariantList &r = old[i];
        auto col = [&](const QString &name) { return colOf(r, name); };
        if (i <= lastCopied) {
            ++matched; // the person's since, or deleted by the person since
            continue;
        }
        QVariant desc = col(QStringLiteral("desc"));
        if (desc.isNull()) desc = QStringLiteral(""); // missing text reads as empty text
        QVariantList values;
        for (const QString &c : L.integers) values << mDatabase::toInt(col(c));
        if (resume) {
            // `id` comes first.
            qint32 id = values.first().toInt();
            if (keys.contains(id) && (id = mRecordKey::freeKey(keys, id)) == 0) return false;
            values.first() = id;
            keys.insert(id);
        }
        for (const QString &c : L.booleans) values << (mDatabase::toBool(col(c)) ? 1 : 0);
        for (const QString &c : L.dates) values << col(c);
        // An enciphered text must never come out marked as plain.
        values << desc << ((hadHide && mDatabase::toBool(col(QStringLiteral("hide")))) ? 1 : 0)
               << mDatabase::text(kRowVersion);
        if (!db.insert(table, columns, values)) return false;
        ++inserted;
    }
    // The old table goes only when every one of its rows is in the new one.
    if (matched + inserted != old.size() || countRows(db, table) != before + inserted) return false;
    db.exec(QStringLiteral("drop table if exists %1").arg(temp));
    return !db.error();
}

bool convert(mDatabase &db, const Layout &L)
{
    mTransaction t(db);
    return t.started() && convertIn(db, QStringLiteral("main"), L) && t.commit();
}

const QString kNotesSchema = QStringLiteral("note");

} // namespace

bool journalNeedsUpdate(mDatabase &db) { return needsUpdate(db, QStringLiteral("main"), kMainLayout, kMainColumns); }

bool notesNeedUpdate(mDatabase &db) { return needsUpdate(db, QStringLiteral("main"), kNoteLayout, kNoteColumns); }

Upgrade upgradeDue(mDatabase &journal, const QString &notesFile)
{
    Upgrade due;
    due.journal = journalNeedsUpdate(journal);
    if (!notesFile.isEmpty()) {
        mDatabase notes(notesFile);
        due.notes = notes.connect() && notesNeedUpdate(notes);
    }
    return due;
}

bool upgrade(mDatabase &db, const QString &notesFile, const Upgrade &due, QStringList *failed)
{
    if (failed) failed->clear();
    auto fails = [&](const QStringList &files) {
        if (failed) *failed = files;
        return false;
    };
    if (!due.journal && !due.notes) return true;
    const QString journalName = QFileInfo(db.path()).fileName(), notesName = QFileInfo(notesFile).fileName();
    std::optional<mDatabase::Attached> notes;
    if (due.notes) notes.emplace(db, notesFile, kNotesSchema);
    if (notes && !notes->ok()) return fails({notesName});
    bool ok = false;
    QStringList failedFiles;
    {
        mTransaction t(db);
        if (!t.started()) failedFiles = {journalName};
        else if (due.journal && !convertIn(db, QStringLiteral("main"), kMainLayout)) failedFiles = {journalName};
        else if (due.notes && !convertIn(db, kNotesSchema, kNoteLayout)) failedFiles = {notesName};
        // Both files commit together, or neither changes.
        else if (!(ok = t.commit())) {
            if (due.journal) failedFiles << journalName;
            if (due.notes) failedFiles << notesName;
        }
    }
    notes.reset(); // detached: the caller tells the conversion's outcome, not the detach's
    // A file found damaged on the way is the one that failed, whatever step met it.
    if (!ok && db.damaged() && !db.damagedFile().isEmpty()) failedFiles = {QFileInfo(db.damagedFile()).fileName()};
    return ok || fails(failedFiles);
}

bool updateJournalTable(mDatabase &db) { return convert(db, kMainLayout); }

} // namespace mSchema
