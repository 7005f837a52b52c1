#include "rbc_prntBiod.h"
#include "rbc_prntPage.h"

#include "core/kvJL_logn.h"
#include "store/mBiodata.h"
#include "store/mDatabase.h"

#include <QDate>
#include <QLocale>

namespace {
const QString kGnrlHead = QStringLiteral("General Details");
const QString kMediHead = QStringLiteral("Basic Medical");
const QString kRefrHead = QStringLiteral("Contact Information");
const QString kGnrlLabels = QStringLiteral("Name%Birth Date%Gender%Marital Status");
const QString kMediLabels =
    QStringLiteral("PHN%Primary Physician%Physician ID%Height%Weight%Blood Type%Has Home Thermometer");
const QString kRefrLabels = QStringLiteral("Primary Contact%Phone%E-mail%Relation to User%"
                                           "Authorized for Advanced Directives%Authorized for Do-Not-Resuscitate");
const QString kGender = QStringLiteral("male%female");
const QString kNumberForm = QStringLiteral(" (%TYP%)");
const QString kAnswers = QStringLiteral("Yes%No");

QString text(const Dictionary &r, const QString &key) { return mDatabase::toText(r.value(key)); }
qint32 key(const Dictionary &r, const QString &k) { return mDatabase::toInt(r.value(k)); }
bool flag(const Dictionary &r, const QString &key) { return mDatabase::toBool(r.value(key)); }
// Item 1 of a two-item list for true, item 2 for false.
QString choice(const QString &list, bool yes) { return mBiodata::listItem(list, yes ? 1 : 2); }

double real(const Dictionary &r, const QString &k)
{
    const QVariant v = r.value(k);
    bool ok = false;
    const double d = v.isNull() ? 0 : v.toDouble(&ok);
    return ok ? d : 0;
}

QString measure(const Dictionary &r, const QString &value, const QString &unit, const QString &units)
{
    return mBiodata::measureText(real(r, value)) + QLatin1Char(' ') + mBiodata::listItem(units, key(r, unit));
}

QString longDate(const Dictionary &r, const QString &k)
{
    const QVariant v = r.value(k);
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : QDate::fromString(text(r, k), Qt::ISODate);
    return d.isValid() ? QLocale::system().toString(d, QLocale::LongFormat) : QString();
}
} // namespace

const QString rbc_prntBiod::kTitle = QStringLiteral("Patient Bio Data");

void rbc_prntBiod::printBiod(int sections, qint32 userID)
{
    Dictionary record;
    if (sections <= 0) return;
    printTitle(kTitle);
    const QString bio = App() ? App()->path2Biod() : QString();
    mBiodata::addLogn(App() ? App()->path2User() : QString(), userID, record);
    if ((sections & 1) && mBiodata::addGnrl(bio, userID, record)) prnt_biodGnrl(record);
    if ((sections & 2) && mBiodata::addMedi(bio, userID, record)) prnt_biodMedi(record);
    if ((sections & 4) && mBiodata::addRefr(bio, userID, record)) prnt_biodRefr(record);
}

void rbc_prntBiod::prnt_section(const QString &heading, const QString &labels, const QStringList &values)
{
    // The heading stays on the page of its first line; a line that would cross
    // the bottom limit goes on the next page.
    const rbc_prntPage *g = prntOutput();
    if (g) breakBefore(5 * g->textAscent() + g->textDescent());
    printHeader(heading);
    const QStringList names = labels.split(QLatin1Char('%'));
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (g) breakBefore(g->textDescent());
        printKeyValue(names.at(i), values.value(i));
    }
}

void rbc_prntBiod::prnt_biodGnrl(const Dictionary &r)
{
    const QString name = trimBlanks(text(r, QStringLiteral("snom")) + QStringLiteral(", ") + text(r, QStringLiteral("pnom"))) +
                         QLatin1Char(' ') + text(r, QStringLiteral("mnom"));
    prnt_section(kGnrlHead, kGnrlLabels,
                 {name, longDate(r, QStringLiteral("bday")), choice(kGender, flag(r, QStringLiteral("male"))),
                  mBiodata::listItem(mBiodata::maritalList(), key(r, QStringLiteral("stat")))});
}

void rbc_prntBiod::prnt_biodMedi(const Dictionary &r)
{
    QString kind = kNumberForm;
    kind.replace(QStringLiteral("%TYP%"), mBiodata::listItem(mBiodata::numberKinds(), flag(r, QStringLiteral("mspn")) ? 2 : 1));
    prnt_section(kMediHead, kMediLabels,
                 {text(r, QStringLiteral("phn")), text(r, QStringLiteral("mphy")), text(r, QStringLiteral("mnum")) + kind,
                  measure(r, QStringLiteral("hval"), QStringLiteral("hunt"), mBiodata::heightUnits()),
                  measure(r, QStringLiteral("wval"), QStringLiteral("wunt"), mBiodata::weightUnits()),
                  mBiodata::listItem(mBiodata::bloodGroups(), key(r, QStringLiteral("blut"))) +
                      (flag(r, QStringLiteral("rhes")) ? QLatin1Char('+') : QLatin1Char('-')),
                  choice(kAnswers, flag(r, QStringLiteral("thrm")))});
}

void rbc_prntBiod::prnt_biodRefr(const Dictionary &r)
{
    prnt_section(kRefrHead, kRefrLabels,
                 {text(r, QStringLiteral("name")), text(r, QStringLiteral("phon")), text(r, QStringLiteral("mail")),
                  mBiodata::listItem(mBiodata::relations(), key(r, QStringLiteral("type"))),
                  choice(kAnswers, flag(r, QStringLiteral("adir"))), choice(kAnswers, flag(r, QStringLiteral("adnr")))});
}
