/*
 * Builds one user's summary record by running seven steps in enum order, each a SELECT whose
 * columns are read by index and stored under fixed keys. gather drives run, run picks the step,
 * and each step goes through query, which opens its database, reads the rows and closes it again.
 * The bool results mean failure when true. Two members carry a finer cause back to gather:
 * m_damaged from query and m_phnRefused from db_userLogn. The medical step must come before the
 * immunisation step, because the second adds bits to the mask the first stores.
 */
#include "store/mReportSummary.h"

#include "store/mJournalRows.h"

#include <QDate>
#include <QHash>

const QString mReportSummary::kId = QStringLiteral("id");
const QString mReportSummary::kPnom = QStringLiteral("pnom");
const QString mReportSummary::kMnom = QStringLiteral("mnom");
const QString mReportSummary::kSnom = QStringLiteral("snom");
const QString mReportSummary::kPhn = QStringLiteral("phn");
const QString mReportSummary::kMphy = QStringLiteral("mphy");
const QString mReportSummary::kMspn = QStringLiteral("mspn");
const QString mReportSummary::kMcid = QStringLiteral("mcid");
const QString mReportSummary::kImmu = QStringLiteral("immu");
const QString mReportSummary::kAdnr = QStringLiteral("adnr");
const QString mReportSummary::kD1st = QStringLiteral("d1st");
const QString mReportSummary::kDlst = QStringLiteral("dlst");
const QString mReportSummary::kMflg = QStringLiteral("mflg");
const QString mReportSummary::kNoNumber = QStringLiteral("----");
const QString mReportSummary::kNoPhysician = QStringLiteral("none");
const QString mReportSummary::kNothingSent = QStringLiteral("Nothing was sent.");
const QString mReportSummary::kHealthNumberMessage =
    QStringLiteral("The health number is not a whole number; the report was not sent");

namespace {
// The steps read these columns by position, so a change to a select list must be matched by the
// r.at() indexes of its step.
const QString kSelectLogn = QStringLiteral("select pnom,mnom,snom,phn from logn where id=?");
const QString kSelectMedi = QStringLiteral("select mphy,mnum,mspn,thrm from medi where id=?");
const QString kSelectRefr = QStringLiteral("select adnr,adir from refr where id=?");
const QString kSelectFirst = QStringLiteral("select dadd from main where ownr=? order by dadd");
const QString kSelectLast = QStringLiteral("select dmod from main where ownr=? order by dmod");
// Both ends of "between" count, so classes 3, 4, 5 and 6 come back, the same four that the table
// in db_kvJLHist maps.
const QString kSelectHist = QStringLiteral("select id,clas from main where ownr=? and (clas between 3 and 6)");
const QString kSelectImmu = QStringLiteral("select id,immu from immu where ownr=?");

// Mask bits.
constexpr int kThermometer = 128;
// This bit shares the immu mask with kThermometer. The two constants after it belong to the adnr
// mask, so the repeated value 1 does not clash.
constexpr int kAnyImmunisation = 1;
constexpr int kAdvanceDirectives = 1;
constexpr int kDnr = 2;

// A stored date (an SQL date, perhaps followed by a time) as a date; invalid
// for anything else, which is then never sent.
QDate toDate(const QVariant &v)
{
    // An ISO date is ten characters long, so "2024-03-05 12:30" is cut to "2024-03-05" before it
    // is parsed.
    const QString text = mDatabase::toText(v).trimmed();
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// The mask of the keys that occur in column 1 of `rows`: bits[k] for key k.
int keyMask(const QList<QVariantList> &rows, const QHash<int, int> &bits)
{
    // Bits are ORed, so duplicate keys change nothing, and a key not in the table adds 0. With
    // {3:1, 4:2, 5:4}, rows holding 3, 5 and 5 give 1 | 4 = 5.
    int mask = 0;
    for (const QVariantList &r : rows) mask |= bits.value(mDatabase::toInt(r.at(1)), 0);
    return mask;
}

// Only space and tab count as blanks; a line break stays in the text and healthNumber then refuses
// it as a non-digit.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
} // namespace

// All three arguments are plain strings, so the compiler does not notice a swap: they come as
// users, bio, journal, while the members are declared as bio, journal, users.
mReportSummary::mReportSummary(const QString &users, const QString &bio, const QString &journal)
    : pBio(bio), pLog(journal), pUsr(users)
{}

QString mReportSummary::message(Step step)
{
    switch (step) {
    case UserLogn: return QStringLiteral("Failed to retrieve the basic user record");
    case BiodMedi: return QStringLiteral("Failed to retrieve the user-bio, medical");
    case BiodRefr: return QStringLiteral("Failed to retrieve the user-bio, contact");
    case DateFirst: return QStringLiteral("Failed to retrieve the earliest date/time stamp");
    case DateLast: return QStringLiteral("Failed to retrieve the latest date/time stamp");
    case History: return QStringLiteral("Failed to retrieve the medical history");
    case Immunisations: return QStringLiteral("Failed to retrieve the immunisation history");
    // StepCount is a bound, not a step, and falls through to the empty text. A new step needs a
    // case here and in run; the loop in gather picks it up by itself.
    case StepCount: break;
    }
    return {};
}

QStringList mReportSummary::gather(Dictionary &record, qint32 userID)
{
    record.clear();
    record.setValue(kId, userID);
    QStringList failed;
    QList<const mDatabase *> damaged;
    for (int s = 0; s < StepCount; ++s) {
        const Step step = Step(s);
        // Cleared before each step, so that damage found by an earlier step is not charged to this
        // one.
        m_damaged = nullptr;
        if (!run(step, record, userID)) continue;
        if (m_damaged) {
            // Two steps read the bio-data file and four read the journal, so a damaged file can
            // come up repeatedly; the later finds add no message.
            if (!damaged.contains(m_damaged))
                failed << mJournalRows::damaged(fileName(*m_damaged), *m_damaged, kNothingSent);
            damaged << m_damaged;
            continue;
        }
        failed << (step == UserLogn && m_phnRefused ? kHealthNumberMessage : message(step));
    }
    return failed;
}

bool mReportSummary::run(Step step, Dictionary &record, qint32 userID)
{
    switch (step) {
    case UserLogn: return db_userLogn(record, userID);
    case BiodMedi: return db_biodMedi(record, userID);
    case BiodRefr: return db_biodRefr(record, userID);
    case DateFirst: return db_kvJLDateFirst(record, userID);
    case DateLast: return db_kvJLDateLast(record, userID);
    case History: return db_kvJLHist(record, userID);
    case Immunisations: return db_kvJLImmu(record, userID);
    case StepCount: break;
    }
    // True means failure here as in the steps, so a value that is no step is reported as failed.
    return true;
}

// A database that cannot be connected fails without setting m_damaged, so gather uses the step's
// own message. If checkWhole refuses, the select is not run. Rows read before an error are
// dropped, so a step never works on part of an answer.
bool mReportSummary::query(mDatabase &db, const QString &sql, qint32 userID, QList<QVariantList> &rows)
{
    rows.clear();
    if (!db.connect()) return true;
    // The report reads the account's rows of each file whole: a damaged page is found first.
    if (db.checkWhole()) rows = db.rows(sql, {userID});
    const bool failed = db.error();
    db.close();
    if (failed) rows.clear();
    if (failed && db.damaged()) m_damaged = &db;
    return failed;
}

// Compares addresses, not contents, so it must be given one of this object's own members; anything
// but pUsr and pBio is called the journal.
QString mReportSummary::fileName(const mDatabase &db) const
{
    if (&db == &pUsr) return QStringLiteral("users");
    if (&db == &pBio) return QStringLiteral("bio-data");
    return QStringLiteral("journal");
}

// Trims by moving two indexes inwards: " 1234 " leaves from = 1 and to = 5, which gives 1234.
// Leading zeros are lost in the number, so "0012" gives 12.
bool mReportSummary::healthNumber(const QString &text, qint64 &number, bool &hasNumber)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text.at(from))) ++from;
    while (to > from && isBlank(text.at(to - 1))) --to;
    hasNumber = from < to;
    number = 0;
    if (!hasNumber) return true;
    for (qsizetype i = from; i < to; ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return false;
    bool ok = false;
    // The text is all digits by now, so the conversion can fail only by overflow, as with
    // 9223372036854775808, one past the largest qint64.
    number = text.mid(from, to - from).toLongLong(&ok);
    return ok;
}

bool mReportSummary::db_userLogn(Dictionary &record, qint32 userID)
{
    // Reset before the query, so that a failed read after an earlier refusal gets the ordinary
    // message in gather.
    m_phnRefused = false;
    QList<QVariantList> rows;
    if (query(dbUser(), kSelectLogn, userID, rows)) return true;
    // No row, or more than one, is not a failure: the name and number keys are simply left out of
    // the record.
    if (rows.size() != 1) return false;
    const QVariantList &r = rows.first();
    record.setValue(kPnom, mDatabase::toText(r.at(0)));
    record.setValue(kMnom, mDatabase::toText(r.at(1)));
    record.setValue(kSnom, mDatabase::toText(r.at(2)));
    qint64 number = 0;
    bool has = false;
    if (!healthNumber(mDatabase::toText(r.at(3)), number, has)) {
        // Another number must never reach the physician: the report stops.
        m_phnRefused = true;
        return true;
    }
    // A blank health number leaves the key out altogether; no placeholder is stored.
    if (has) record.setValue(kPhn, number);
    return false;
}

// Stores the defaults first, so the four keys exist even when the read fails or finds no single
// row. The mspn flag decides which key gets the number: 12345 with the flag set gives mspn 12345
// and leaves mcid at "----".
bool mReportSummary::db_biodMedi(Dictionary &record, qint32 userID)
{
    record.setValue(kMphy, kNoPhysician);
    record.setValue(kMspn, kNoNumber);
    record.setValue(kMcid, kNoNumber);
    record.setValue(kImmu, 0);
    QList<QVariantList> rows;
    if (query(dbBiod(), kSelectMedi, userID, rows)) return true;
    if (rows.size() != 1) return false;
    const QVariantList &r = rows.first();
    record.setValue(kMphy, mDatabase::toText(r.at(0)));
    // A physician number never given (0, what an empty field stores) is sent as none: both keep "----".
    if (const qint32 number = mDatabase::toInt(r.at(1)); number != 0)
        record.setValue(mDatabase::toBool(r.at(2)) ? kMspn : kMcid, number);
    // This is the starting value for db_kvJLImmu, which keeps the thermometer bit and adds its
    // own.
    record.setValue(kImmu, mDatabase::toBool(r.at(3)) ? kThermometer : 0);
    return false;
}

// Builds a two-bit mask: adir gives 1, adnr gives 2, both give 3. The 0 stored first stands when
// the read fails or finds no single row.
bool mReportSummary::db_biodRefr(Dictionary &record, qint32 userID)
{
    record.setValue(kAdnr, 0);
    QList<QVariantList> rows;
    if (query(dbBiod(), kSelectRefr, userID, rows)) return true;
    if (rows.size() != 1) return false;
    const QVariantList &r = rows.first();
    int mask = mDatabase::toBool(r.at(1)) ? kAdvanceDirectives : 0;
    if (mDatabase::toBool(r.at(0))) mask |= kDnr;
    else mask &= ~kDnr;
    record.setValue(kAdnr, mask);
    return false;
}

bool mReportSummary::db_kvJLDateFirst(Dictionary &record, qint32 userID)
{
    QList<QVariantList> rows;
    if (query(dbKvJL(), kSelectFirst, userID, rows)) return true;
    // Entries without a date added sort first: take the earliest real date.
    for (const QVariantList &r : rows) {
        // Rows come in ascending order, so the first valid date is the earliest. If none is valid,
        // the key stays out of the record.
        const QDate d = toDate(r.at(0));
        if (d.isValid()) {
            record.setValue(kD1st, d);
            break;
        }
    }
    return false;
}

bool mReportSummary::db_kvJLDateLast(Dictionary &record, qint32 userID)
{
    QList<QVariantList> rows;
    if (query(dbKvJL(), kSelectLast, userID, rows)) return true;
    // The latest modification date; entries never edited carry none and are
    // passed over, so that only a date is ever sent.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // The rows are ascending here too, so the walk starts at the end: "", "2021-01-05",
        // "2023-06-30" gives 2023-06-30.
        const QDate d = toDate(it->at(0));
        if (d.isValid()) {
            record.setValue(kDlst, d);
            break;
        }
    }
    return false;
}

bool mReportSummary::db_kvJLHist(Dictionary &record, qint32 userID)
{
    QList<QVariantList> rows;
    if (query(dbKvJL(), kSelectHist, userID, rows)) return true;
    if (rows.isEmpty()) return false;
    // Categories 3 to 6: allergies, medications, tests and surgery, obstetrical history.
    const int mask = keyMask(rows, {{3, 1}, {4, 2}, {5, 4}, {6, 8}});
    // Classes 3, 6 and 6 give 1 | 8 = 9. Without any entry the key is left out instead of being
    // stored as 0.
    if (mask != 0) record.setValue(kMflg, mask);
    return false;
}

bool mReportSummary::db_kvJLImmu(Dictionary &record, qint32 userID)
{
    QList<QVariantList> rows;
    if (query(dbKvJL(), kSelectImmu, userID, rows)) return true;
    // Starts from what db_biodMedi stored, or from 0 when the step runs alone. Thermometer 128
    // with vaccines 1 and 3 gives 128 | 1 | 2 | 8 = 139; a vaccine outside the table still sets
    // the "any" bit.
    int mask = record.hasKey(kImmu) ? record.value(kImmu).toInt() : 0;
    if (!rows.isEmpty()) {
        // Vaccines 1 to 3: seasonal influenza, H1N1, H1N1-related.
        mask |= kAnyImmunisation | keyMask(rows, {{1, 2}, {2, 4}, {3, 8}});
    }
    record.setValue(kImmu, mask);
    return false;
}
