#include "store/mSchema.h"

#include "store/mDatabase.h"
#include "store/mRecordKey.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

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
    return mDatabase::withCause(step, placedCause(cause, file)) + QStringLiteral("  Nothing was changed.");
}

QString failedIn(const QString &message, const QString &table, const QString &cause)
{
    // A damaged file is the one the message names, once: never another file first.
    QString what;
    const QString damaged = mDatabase::damagedName(cause, &what);
    if (!damaged.isEmpty() && message.contains(QLatin1String("%DBF%")) && message.endsWith(QLatin1Char('.')))
        return mRecordKey::fill(message.chopped(1), QStringLiteral("%DBF%"), damaged)
               + QStringLiteral(": it is %1.").arg(what);
    // A data file that can't be written is the one named, before any other the step touched.
    static const QString head = QStringLiteral("The file "), tail = QStringLiteral(" cannot be written.");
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

bool lacksColumn(mDatabase &db, const QString &table, const QStringList &wanted)
{
    const QStringList have = db.columns(table);
    for (const QString &c : wanted)
        if (!have.contains(c)) return true;
    return false;
}

qint64 countRows(mDatabase &db, const QString &table)
{
    const QList<QVariantList> r = db.rows(QStringLiteral("select count(*) from %1").arg(table));
    return db.error() || r.isEmpty() ? -1 : r.first().value(0).toLongLong();
}

// What identifies a copied row when a conversion resumes.
QString rowIdentity(const QVariant &id, const QVariant &owner, const QVariant &desc)
{
    return QStringLiteral("%1|%2|%3")
        .arg(mDatabase::toInt(id))
        .arg(mDatabase::toInt(owner))
        .arg(mDatabase::toText(desc));
}

bool convert(mDatabase &db, const Layout &L)
{
    const bool resume = db.hasTable(L.temp);
    if (!resume && !db.hasTable(L.table)) return false;
    mTransaction t(db);
    if (!t.started()) return false;
    if (!resume) {
        db.exec(QStringLiteral("alter table %1 rename to %2").arg(L.table, L.temp));
        if (db.error()) return false;
    }
    if (!db.hasTable(L.table)) {
        db.exec(L.create);
        if (db.error()) return false;
    }

    // Rows that an interrupted run copied already.
    QHash<QString, int> copied;
    if (resume) {
        for (const QVariantList &r : db.rows(QStringLiteral("select id, ownr, desc from %1").arg(L.table)))
            ++copied[rowIdentity(r.value(0), r.value(1), r.value(2))];
        if (db.error()) return false;
    }
    const qint64 before = countRows(db, L.table);
    if (before < 0) return false;

    // The older table's own column names: quoted, whatever they are.
    const QStringList oldColumns = db.columns(L.temp);
    QStringList selected = oldColumns;
    QStringList quotedColumns;
    for (const QString &c : oldColumns) quotedColumns << mDatabase::quoted(c);
    const QList<QVariantList> old =
        db.rows(QStringLiteral("select %1 from %2 order by rowid").arg(quotedColumns.join(QLatin1Char(',')), L.temp));
    if (db.error() || oldColumns.isEmpty()) return false;

    QStringList columns = L.integers + L.booleans + L.dates;
    columns << QStringLiteral("desc") << QStringLiteral("hide") << QStringLiteral("vers");
    const bool hadHide = oldColumns.contains(QStringLiteral("hide"));
    qint64 inserted = 0, matched = 0;
    for (const QVariantList &r : old) {
        auto col = [&](const QString &name) {
            const qsizetype i = selected.indexOf(name);
            return i < 0 ? QVariant() : r.value(i);
        };
        QVariant desc = col(QStringLiteral("desc"));
        if (desc.isNull()) desc = QStringLiteral(""); // missing text reads as empty text
        auto &seen = copied[rowIdentity(col(QStringLiteral("id")), col(QStringLiteral("ownr")), desc)];
        if (seen > 0) {
            --seen;
            ++matched;
            continue;
        }
        QVariantList values;
        for (const QString &c : L.integers) values << mDatabase::toInt(col(c));
        for (const QString &c : L.booleans) values << (mDatabase::toBool(col(c)) ? 1 : 0);
        for (const QString &c : L.dates) values << col(c);
        // An enciphered text must never come out marked as plain.
        values << desc << ((hadHide && mDatabase::toBool(col(QStringLiteral("hide")))) ? 1 : 0)
               << mDatabase::text(kRowVersion);
        if (!db.insert(L.table, columns, values)) return false;
        ++inserted;
    }
    // The old table goes only when every one of its rows is in the new one.
    if (matched + inserted != old.size() || countRows(db, L.table) != before + inserted) return false;
    db.exec(QStringLiteral("drop table if exists %1").arg(L.temp));
    if (db.error()) return false;
    return t.commit();
}

} // namespace

bool journalNeedsUpdate(mDatabase &db)
{
    if (db.hasTable(kMainLayout.temp)) return true;
    if (!db.hasTable(kMain)) return false;
    if (lacksColumn(db, kMain, kMainColumns)) return true;
    // An upgrade converts every row of a file at once: the rows at both ends of the
    // table tell the file's version without reading the others.
    const QList<QVariantList> versions =
        db.rows(QStringLiteral("select vers from (select vers from main order by rowid limit 1) "
                               "union all select vers from (select vers from main order by rowid desc limit 1)"));
    if (db.error()) return false;
    for (const QVariantList &v : versions)
        if (mDatabase::toText(v.value(0)) != kRowVersion) return true;
    return false;
}

bool notesNeedUpdate(mDatabase &db)
{
    if (db.hasTable(kNoteLayout.temp)) return true;
    return db.hasTable(kNote) && lacksColumn(db, kNote, kNoteColumns);
}

bool updateJournalTable(mDatabase &db) { return convert(db, kMainLayout); }
bool updateNotesTable(mDatabase &db) { return convert(db, kNoteLayout); }

} // namespace mSchema
