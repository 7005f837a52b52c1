/*
 * Prints one account's bio data as a title and up to three sections of label and value lines.
 * savedSections reads the rows and keeps them with their account; printBiod takes them over when
 * the account matches, else it reads anew. Each section method turns its part of the record into a
 * list of texts, and prnt_section pairs that list by position with a "%"-separated label list. An
 * open job must exist before printBiod draws.
 */
#include "rbc_prntBiod.h"
#include "rbc_prntPage.h"

#include "core/kvJL_logn.h"
#include "store/mBiodata.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"

#include <QDate>
#include <QLocale>

namespace {
const QString kGnrlHead = QStringLiteral("General Details");
const QString kMediHead = QStringLiteral("Basic Medical");
const QString kRefrHead = QStringLiteral("Contact Information");
// The order must match the values listed in prnt_biodGnrl, and no label may hold a "%", since the
// text is split there.
const QString kGnrlLabels = QStringLiteral("Name%Birth Date%Gender%Marital Status");
const QString kMediLabels =
    QStringLiteral("PHN%Primary Physician%Physician ID%Height%Weight%Blood Type%Has Home Thermometer");
const QString kRefrLabels = QStringLiteral("Primary Contact%Phone%E-mail%Relation to User%"
                                           "Authorized for Advanced Directives%Authorized for Do-Not-Resuscitate");
const QString kGender = QStringLiteral("male%female");
const QString kNumberForm = QStringLiteral(" (%TYP%)");
const QString kAnswers = QStringLiteral("Yes%No");

// Item 1 of a two-item list for true, item 2 for false.
QString choice(const QString &list, bool yes) { return mBiodata::listItem(list, yes ? 1 : 2); }

// The gender, blank when none was chosen.
QString gender(const std::optional<bool> &male) { return male ? choice(kGender, *male) : QString(); }

// A text that is no ISO date, such as "2001-02-30", gives an empty text.
QString longDate(const QString &sqlDate)
{
    const QDate d = QDate::fromString(sqlDate, Qt::ISODate);
    return d.isValid() ? QLocale::system().toString(d, QLocale::LongFormat) : QString();
}
} // namespace

const QString rbc_prntBiod::kTitle = QStringLiteral("Patient Bio Data");

rbc_prntBiod::~rbc_prntBiod() = default;

std::shared_ptr<mBiodata::Record> rbc_prntBiod::readRecord(qint32 userID)
{
    auto rec = std::make_shared<mBiodata::Record>();
    if (!App()) return rec;
    mDatabase bio(App()->path2Biod());
    QString failed, cause;
    if (mBiodata::read(bio, App()->path2User(), userID, *rec, &failed, &cause)) return rec;
    // Not taken for bio data never saved: the file is named, and nothing is printed.
    abandon(mSchema::failedIn(mSchema::kReadFailed, failed, cause) + QStringLiteral(" Nothing was printed."));
    return nullptr;
}

// General and contact rows without medical ones give 1 | 4 = 5; a request for 3 then leaves 3 & 5
// = 1.
int rbc_prntBiod::savedMask(const mBiodata::Record &record)
{
    return (record.hasGnrl ? 1 : 0) | (record.hasMedi ? 2 : 0) | (record.hasRefr ? 4 : 0);
}

void rbc_prntBiod::printBiod(int sections, qint32 userID)
{
    // Moved out before the first return, so that even a call with no sections leaves nothing kept.
    std::shared_ptr<mBiodata::Record> kept = std::move(m_kept);
    if (sections <= 0) return;
    const std::shared_ptr<mBiodata::Record> rec = kept && m_keptUser == userID ? std::move(kept) : readRecord(userID);
    if (!rec) return;
    printTitle(kTitle);
    const int shown = sections & savedMask(*rec);
    if (shown & 1) prnt_biodGnrl(*rec);
    if (shown & 2) prnt_biodMedi(*rec);
    if (shown & 4) prnt_biodRefr(*rec);
}

int rbc_prntBiod::savedSections(int sections, qint32 userID)
{
    // Dropped before the read, so that a failed one leaves no older rows for printBiod.
    m_kept.reset();
    if (sections <= 0) return 0;
    std::shared_ptr<mBiodata::Record> rec = readRecord(userID);
    if (!rec) return -1;
    const int saved = sections & savedMask(*rec);
    // The whole record is kept, not just the sections asked for, so printBiod may be given another
    // mask.
    m_kept = std::move(rec);
    m_keptUser = userID;
    return saved;
}

bool rbc_prntBiod::open(QWidget *parent)
{
    if (rbc_prntCore::open(parent)) return true;
    // Also reached when the chosen output file can't be opened.
    m_kept.reset();
    return false;
}

void rbc_prntBiod::prnt_section(const QString &heading, const QString &labels, const QStringList &values)
{
    // The heading stays on the page of its first line; a line that would cross
    // the bottom limit goes on the next page.
    const rbc_prntPage *g = prntOutput();
    // printHeader moves two ascents down before a heading and three after it, so the first line's
    // baseline lies five below. With ascent 10 and descent 3, a one-line heading needs 53 units;
    // from position 600 with the limit at 650 it starts a new page.
    if (g) breakBefore(5 * g->textAscent() + g->textDescent());
    printHeader(heading);
    const QStringList names = labels.split(QLatin1Char('%'));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (g) breakBefore(g->textDescent());
        // A label without a value at its index prints with an empty one.
        printKeyValue(names.at(i), values.value(i));
    }
}

void rbc_prntBiod::prnt_biodGnrl(const mBiodata::Record &r)
{
    const mBiodata::General &g = r.gnrl;
    const QString name =
        trimBlanks(r.names.snom + QStringLiteral(", ") + r.names.pnom) + QLatin1Char(' ') + r.names.mnom;
    prnt_section(
        kGnrlHead, kGnrlLabels,
        {name, longDate(g.bday), gender(g.male), mBiodata::listItem(mBiodata::maritalList(), g.stat)});
}

void rbc_prntBiod::prnt_biodMedi(const mBiodata::Record &r)
{
    const mBiodata::Medical &m = r.medi;
    QString kind = kNumberForm;
    kind.replace(QStringLiteral("%TYP%"), mBiodata::listItem(mBiodata::numberKinds(), m.mspn ? 2 : 1));
    // A number, measure or blood group never given prints blank, not as 0 or the first row.
    const QString number = mBiodata::given(m.mnum) ? QString::number(m.mnum) + kind : QString();
    // Tested for empty below, since the sign alone would otherwise print for an unknown group.
    const QString group = mBiodata::listItem(mBiodata::bloodGroups(), m.blut);
    prnt_section(kMediHead, kMediLabels,
                 {r.names.phn, m.mphy, number, mBiodata::measureWithUnit(m.hval, m.hunt, mBiodata::heightUnits()),
                  mBiodata::measureWithUnit(m.wval, m.wunt, mBiodata::weightUnits()),
                  group.isEmpty() ? QString() : group + (m.rhes ? QLatin1Char('+') : QLatin1Char('-')),
                  choice(kAnswers, m.thrm)});
}

void rbc_prntBiod::prnt_biodRefr(const mBiodata::Record &r)
{
    const mBiodata::Contact &c = r.refr;
    prnt_section(kRefrHead, kRefrLabels,
                 {c.name, c.phon, c.mail, mBiodata::listItem(mBiodata::relations(), c.type), choice(kAnswers, c.adir),
                  choice(kAnswers, c.adnr)});
}
