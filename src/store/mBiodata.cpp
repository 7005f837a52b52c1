/*
 * Loads and stores one account's record, whose parts lie in two database files: the names and
 * health number in the users file, the other three rows in the bio-data file. read opens the files
 * one after the other and fills a Record, flagging which parts had a row. write attaches the users
 * file to the bio-data connection and stores all four rows in one transaction. Both report a
 * failure as the name of a table. The remaining functions touch no database: they hold the choice
 * lists, look up an item by its key, and turn measures into text and back.
 */
#include "store/mBiodata.h"

#include "store/mDatabase.h"
#include "store/mSchema.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>

namespace mBiodata {

namespace {
// read takes the columns of these four queries by position, so a change of their order must be
// made there too.
const QString kSelectLogn = QStringLiteral("select pnom, mnom, snom, phn from logn where id=?");
const QString kSelectGnrl = QStringLiteral("select bday, male, stat from gnrl where id=?");
const QString kSelectMedi =
    QStringLiteral("select mphy, mnum, mspn, hval, hunt, wval, wunt, blut, rhes, thrm from medi where id=?");
const QString kSelectRefr = QStringLiteral("select name, phon, mail, type, adir, adnr from refr where id=?");

// The users file is attached to the bio-data connection under this name, so
// that one transaction covers both files.
const QString kAttach = QStringLiteral("attach database ? as usr");
const QString kUpdateLogn = QStringLiteral("update usr.logn set pnom=?, mnom=?, snom=?, phn=? where id=?");

// Each of these lists keeps the column order of its select above, because addNulls pairs names
// with values by index, and the order of the values that write hands to store.
const QStringList kGnrlColumns{QStringLiteral("bday"), QStringLiteral("male"), QStringLiteral("stat")};
const QStringList kMediColumns{QStringLiteral("mphy"), QStringLiteral("mnum"), QStringLiteral("mspn"),
                               QStringLiteral("hval"), QStringLiteral("hunt"), QStringLiteral("wval"),
                               QStringLiteral("wunt"), QStringLiteral("blut"), QStringLiteral("rhes"),
                               QStringLiteral("thrm")};
const QStringList kRefrColumns{QStringLiteral("name"), QStringLiteral("phon"), QStringLiteral("mail"),
                               QStringLiteral("type"), QStringLiteral("adir"), QStringLiteral("adnr")};

// NULL, text that is no number, infinity and NaN all become 0, so a Record never gets a non-finite
// measure from here.
double toReal(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// The names of the row's NULL columns, added to `nulls`.
void addNulls(const QVariantList &row, const QStringList &columns, QStringList &nulls)
{
    for (qsizetype i = 0; i < row.size() && i < columns.size(); ++i)
        if (row.at(i).isNull()) nulls << columns.at(i);
}

// An empty date is stored as NULL, so a later read lists bday among the record's nulls.
QVariant date(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// Canonical paths make two spellings of one file, or a link to it, compare equal. An empty first
// path matches nothing.
bool sameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

void fail(QString *failed, const QString &table)
{
    if (failed) *failed = table;
}

// Updates the account's row of the table, or inserts it when there is none.
bool store(mDatabase &db, const QString &table, const QStringList &columns, const QVariantList &values, qint32 id)
{
    QStringList sets;
    // For kGnrlColumns the joined text is "bday=?,male=?,stat=?", followed by dmod and id; the
    // bound values below must keep that order.
    for (const QString &c : columns) sets << c + QStringLiteral("=?");
    int changed = 0;
    {
        mDatabase::Query q =
            db.exec(QStringLiteral("update %1 set %2, dmod=? where id=?").arg(table, sets.join(QLatin1Char(','))),
                    QVariantList(values) << mDatabase::today() << id);
        if (db.error()) return false;
        changed = q.numRowsAffected();
    }
    // SQLite counts a matched row even when its values stay the same, so 0 means there is no row
    // and an insert is due. Any other count but 1 fails, and write then never reaches its commit.
    if (changed == 1) return true;
    if (changed != 0) return false;
    return db.insert(
        table,
        QStringList{QStringLiteral("id")} + columns + QStringList{QStringLiteral("dadd"), QStringLiteral("vers")},
        QVariantList{id} + values + QVariantList{mDatabase::today(), mDatabase::text(mSchema::kRowVersion)});
}
} // namespace

// True means both files could be read, not that rows were found: a new account without bio rows
// gives true with the flags unset. After false, `out` may already hold the names and must not be
// used.
bool read(mDatabase &bio, const QString &userFile, qint32 id, Record &out, QString *failed, QString *cause)
{
    out = Record();
    if (cause) cause->clear();
    // A row that damage hides is no row that isn't there: each file's pages are checked before its rows are read.
    const auto failedOn = [&](mDatabase &db, const QString &table) {
        if (cause) *cause = db.cause();
        fail(failed, table);
        db.close();
        return false;
    };
    {
        mDatabase users(userFile);
        if (!users.connect() || !users.checkBeforeDecide()) return failedOn(users, mSchema::kLogn);
        const QList<QVariantList> r = users.rows(kSelectLogn, {id});
        if (users.error()) return failedOn(users, mSchema::kLogn);
        // The id must give exactly one row; none or several leave the part at its defaults and its
        // flag false. The three bio tables below follow the same rule.
        if (r.size() == 1) {
            const QVariantList &v = r.first();
            out.hasNames = true;
            out.names = {mDatabase::toText(v[0]), mDatabase::toText(v[1]), mDatabase::toText(v[2]),
                         mDatabase::toText(v[3])};
        }
    }
    // A failure to open or check the bio-data file concerns all three of its tables; it is
    // reported under the first one.
    if (!bio.connect() || !bio.checkBeforeDecide()) return failedOn(bio, mSchema::kGnrl);
    const QList<QVariantList> g = bio.rows(kSelectGnrl, {id});
    if (bio.error()) return failedOn(bio, mSchema::kGnrl);
    const QList<QVariantList> m = bio.rows(kSelectMedi, {id});
    if (bio.error()) return failedOn(bio, mSchema::kMedi);
    const QList<QVariantList> c = bio.rows(kSelectRefr, {id});
    if (bio.error()) return failedOn(bio, mSchema::kRefr);
    // The rows are already held in lists, so the connection can close before they are decoded.
    bio.close();

    if (g.size() == 1) {
        const QVariantList &v = g.first();
        out.hasGnrl = true;
        // The second column has three states: NULL stays an empty optional, apart from a stored
        // false.
        out.gnrl = {mDatabase::toText(v[0]),
                    v[1].isNull() ? std::optional<bool>() : std::optional<bool>(mDatabase::toBool(v[1])),
                    mDatabase::toInt(v[2])};
        addNulls(v, kGnrlColumns, out.nulls);
    }
    if (m.size() == 1) {
        const QVariantList &v = m.first();
        out.hasMedi = true;
        out.medi = {mDatabase::toText(v[0]), mDatabase::toInt(v[1]), mDatabase::toBool(v[2]), toReal(v[3]),
                    mDatabase::toInt(v[4]),  toReal(v[5]),           mDatabase::toInt(v[6]),  mDatabase::toInt(v[7]),
                    mDatabase::toBool(v[8]), mDatabase::toBool(v[9])};
        addNulls(v, kMediColumns, out.nulls);
    }
    if (c.size() == 1) {
        const QVariantList &v = c.first();
        out.hasRefr = true;
        out.refr = {mDatabase::toText(v[0]), mDatabase::toText(v[1]), mDatabase::toText(v[2]),
                    mDatabase::toInt(v[3]),  mDatabase::toBool(v[4]), mDatabase::toBool(v[5])};
        // The names from all three tables share one list without a table prefix; this works
        // because no column name occurs in two of them.
        addNulls(v, kRefrColumns, out.nulls);
    }
    return true;
}

// Stores all four rows or none. The account's users row must already exist, as it is only updated,
// while a missing bio row is inserted.
bool write(mDatabase &bio, const QString &userFile, qint32 id, const Record &rec, QString *failed)
{
    // Attaching would make a missing users file: it must exist.
    if (!QFileInfo(userFile).isFile()) return fail(failed, mSchema::kLogn), false;
    if (!bio.connect()) return fail(failed, mSchema::kGnrl), false;
    // Only a successful commit sets this to true; each branch that fails before it leaves it
    // false.
    bool ok = false;
    {
        bio.exec(kAttach, {userFile});
        if (bio.error()) {
            bio.close();
            return fail(failed, mSchema::kLogn), false;
        }
        // The enclosing braces end the transaction object before bio.close() below, so it never
        // outlives its open connection.
        mTransaction t(bio);
        const Names &n = rec.names;
        const General &g = rec.gnrl;
        const Medical &m = rec.medi;
        const Contact &c = rec.refr;
        // Each row is updated where it is and inserted where it isn't: a row that damage hides must not be
        // taken for a missing one, so both files' pages are checked first, inside the transaction.
        if (!t.started()) {
            fail(failed, mSchema::kLogn);
        } else if (!bio.checkBeforeRewrite()) {
            // The check covers both files, so the damaged one's path decides which table is named.
            fail(failed, sameFile(bio.damagedFile(), userFile) ? mSchema::kLogn : mSchema::kGnrl);
        } else if (mDatabase::Query q = bio.exec(kUpdateLogn, {mDatabase::text(n.pnom), mDatabase::text(n.mnom),
                                                         mDatabase::text(n.snom), mDatabase::text(n.phn), id});
                   bio.error() || q.numRowsAffected() != 1) {
            fail(failed, mSchema::kLogn);
        } else if (!store(bio, mSchema::kGnrl, kGnrlColumns, {date(g.bday), g.male ? QVariant(*g.male ? 1 : 0) : QVariant(), g.stat}, id))
            fail(failed, mSchema::kGnrl);
        else if (!store(bio, mSchema::kMedi, kMediColumns,
                        {mDatabase::text(m.mphy), m.mnum, m.mspn ? 1 : 0, m.hval, m.hunt, m.wval, m.wunt, m.blut,
                         m.rhes ? 1 : 0, m.thrm ? 1 : 0},
                        id))
            fail(failed, mSchema::kMedi);
        else if (!store(bio, mSchema::kRefr, kRefrColumns,
                        {mDatabase::text(c.name), mDatabase::text(c.phon), mDatabase::text(c.mail), c.type,
                         c.adir ? 1 : 0, c.adnr ? 1 : 0},
                        id))
            fail(failed, mSchema::kRefr);
        else if (!(ok = t.commit())) fail(failed, mSchema::kGnrl);
    }
    bio.close();
    return ok;
}

// Items are parted by '%' and keyed by position from 1, so key 3 is "Cohabit". Inserting or
// reordering items changes what existing keys mean; add new ones at the end. The same holds for
// the lists below.
const QString &maritalList()
{
    static const QString list = QStringLiteral("Single%Married%Cohabit%Widowed%Separated%Divorced");
    return list;
}
const QString &heightUnits()
{
    static const QString list = QStringLiteral("!meters%centimeters%feet%inches");
    return list;
}
const QString &weightUnits()
{
    static const QString list = QStringLiteral("!grams%kilograms%pounds%stones");
    return list;
}
const QString &bloodGroups()
{
    static const QString list = QStringLiteral("O%A%B%AB");
    return list;
}
const QString &relations()
{
    static const QString list = QStringLiteral("Spouse%Parent%Relative%Legal");
    return list;
}
const QString &numberKinds()
{
    static const QString list = QStringLiteral("College%MSP");
    return list;
}

// A key below 1 or past the end gives empty text: with the six items of maritalList, 0 and 7 both
// do.
QString listItem(const QString &list, qint64 key)
{
    if (key < 1) return {};
    const QStringList items = list.split(QLatin1Char('%'));
    return key <= items.size() ? items.at(key - 1) : QString();
}

// Two decimals without a leading zero: 0.5 gives ".50", -0.5 gives "-.50", 10.25 stays "10.25",
// and a non-finite value prints as ".00".
QString measureText(double value)
{
    if (!std::isfinite(value)) value = 0;
    // The sign is taken off first so that the test for "0." also works for negative values.
    QString s = QString::number(std::fabs(value), 'f', 2);
    if (s.startsWith(QStringLiteral("0."))) s.remove(0, 1);
    // A negative value that rounds to zero prints without its sign.
    if (value < 0 && s != QStringLiteral(".00")) s.prepend(QLatin1Char('-'));
    return s;
}

// For example, 180 with key 2 of heightUnits gives "180.00 centimeters".
QString measureWithUnit(double value, qint64 unit, const QString &units)
{
    return given(value) ? measureText(value) + QLatin1Char(' ') + listItem(units, unit) : QString();
}

QString wholeText(qint64 value) { return value == 0 ? QString() : QString::number(value); }

// Rounds to hundredths and drops trailing zeros: 1.5 gives "1.5", 10 gives "10". Zero, and what
// rounds to it such as 0.004, gives empty text.
QString decimalText(double value)
{
    if (!std::isfinite(value)) return {};
    const double hundredths = std::round(value * 100) / 100;
    if (hundredths == 0) return {};
    // The fixed format always has a point, which stops the loop below: "10.00" is cut to "10." and
    // keeps the zero of its whole part.
    QString s = QString::number(hundredths, 'f', 2);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// `value` is changed only when the result is true, so a refused text leaves the caller's number as
// it was.
bool readMeasure(const QString &text, double &value)
{
    QStringView t(text);
    while (!t.isEmpty() && (t.front() == QLatin1Char(' ') || t.front() == QLatin1Char('\t'))) t = t.mid(1);
    while (!t.isEmpty() && (t.back() == QLatin1Char(' ') || t.back() == QLatin1Char('\t'))) t.chop(1);
    // Blank text is accepted and means 0.
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    int digits = 0, points = 0, decimals = 0;
    for (QChar c : t) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            if (points) ++decimals;
        } else if (c == QLatin1Char('.')) {
            ++points;
        } else {
            return false;
        }
    }
    // The window shows hundredths: a third decimal would be stored unseen.
    if (digits == 0 || points > 1 || decimals > 2) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The limit itself is refused too.
    if (!ok || !(v < kMeasureLimit)) return false;
    value = v;
    return true;
}

} // namespace mBiodata
