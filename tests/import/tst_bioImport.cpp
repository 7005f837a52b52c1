// The bio-data window's Import: the sections of the account's own bio file
// fill their pages (the others keep what they show), the names and health
// number of the file are ignored, and the window becomes changed; another
// account's file, a file without login data and a file that can't be read
// change nothing. The bio export read back and saved gives the rows that went
// out, CSV and XML.
#include "Menus.h"
#include "ExportAssistant.h"
#include "SessionFixture.h"

#include "bio/wind_biod.h"
#include "controls/rbc_chkbCore.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_efldDate.h"
#include "core/mSystemDialog.h"
#include "formats/mExportBiod.h"
#include "formats/mExportJournal.h"
#include "formats/mExportText.h"
#include "records/rbc_popmHunt.h"
#include "records/rbc_popmRrcd.h"
#include "records/rbc_popmWunt.h"
#include "store/mBiodata.h"
#include "store/mSchema.h"

#include <QRadioButton>
#include <QTemporaryDir>

namespace {
constexpr qint32 kUser = 31;
constexpr qint32 kOther = 32;
using mExportText::CSV;
using mExportText::XML;

QString bio() { return App()->path2Biod(); }

// The stored bio rows of the account, with awkward texts.
void addRows()
{
    dbfix::exec(bio(), "insert into gnrl (id,bday,male,stat,dadd,vers) values (?,?,?,?,?,?)",
                {kUser, "2000-02-29", 0, 3, "2001-01-01", mDatabase::text("1.2")});
    dbfix::exec(bio(),
                "insert into medi (id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes,dadd,vers) "
                "values (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                {kUser, mDatabase::text("North, \"Clinic\" & <Lab> \\x2C back\\slash Zo\xC3\xAB"), 807, 1, 180.5, 2,
                 0.5, 2, 1, 4, 1, "2001-01-01", mDatabase::text("1.2")});
    dbfix::exec(bio(), "insert into refr (id,name,type,phon,mail,adir,adnr,dadd,vers) values (?,?,?,?,?,?,?,?,?)",
                {kUser, mDatabase::text("Ann <Lee>, Jr. & \"Co\" \xE6\x97\xA5\xE6\x9C\xAC"), 3,
                 mDatabase::text("555,1234 \\x22"), mDatabase::text("a@b.c"), 1, 0, "2001-01-01",
                 mDatabase::text("1.2")});
}

void deleteRows()
{
    for (const QString &t : {mSchema::kGnrl, mSchema::kMedi, mSchema::kRefr})
        dbfix::exec(bio(), QStringLiteral("delete from ") + t);
}

// Every bio column but the dates of the row, per table.
QStringList rows()
{
    QStringList out;
    for (const auto &[table, columns] : {std::pair{"gnrl", "id,bday,male,stat"},
                                         std::pair{"medi", "id,mphy,mnum,mspn,hval,hunt,wval,wunt,thrm,blut,rhes"},
                                         std::pair{"refr", "id,name,type,phon,mail,adir,adnr"}})
        for (const QStringList &r : dbfix::texts(bio(), QStringLiteral("select %1 from %2").arg(columns, table)))
            out << QString::fromLatin1(table) + QLatin1Char(':') + r.join(QLatin1Char('|'));
    return out;
}

// What the window's controls show, page by page.
QString general(const wind_biod &w)
{
    return QStringList{w.fld_birth[0]->text(), w.fld_birth[1]->text(), w.fld_birth[2]->text(),
                       w.rb_gender[0]->isChecked() ? "male" : "female", QString::number(w.pop_marital->getKey())}
        .join(QLatin1Char('|'));
}
QString medical(const wind_biod &w)
{
    return QStringList{w.fld_medical[3]->text(),
                       w.fld_medical[4]->text(),
                       w.chk_mspn->isChecked() ? "1" : "0",
                       w.fld_medical[1]->text(),
                       QString::number(w.pop_hunit->getKey()),
                       w.fld_medical[2]->text(),
                       QString::number(w.pop_wunit->getKey()),
                       QString::number(w.pop_blood->getKey()),
                       w.chk_rhesus->isChecked() ? "1" : "0",
                       w.chk_thrm->isChecked() ? "1" : "0"}
        .join(QLatin1Char('|'));
}
QString contact(const wind_biod &w)
{
    return QStringList{w.fld_contact[0]->text(),
                       w.fld_contact[1]->text(),
                       w.fld_contact[2]->text(),
                       QString::number(w.pop_contact->getKey()),
                       w.chk_refr[0]->isChecked() ? "1" : "0",
                       w.chk_refr[1]->isChecked() ? "1" : "0"}
        .join(QLatin1Char('|'));
}
QString names(const wind_biod &w)
{
    return w.fld_name[0]->text() + '|' + w.fld_name[2]->text() + '|' + w.fld_medical[0]->text();
}

// A bio file of the sections in `mask`, as the bio export writes it, for the
// account `id`; with `journal`, as the journal export writes it ahead of an entry.
QByteArray bioFile(int format, int mask, qint32 id, bool journal = false)
{
    mBiodata::Record rec;
    mDatabase db(bio());
    if (!mBiodata::read(db, App()->path2User(), kUser, rec)) qFatal("the bio rows can't be read");
    rec.names.pnom = QStringLiteral("Other");
    rec.names.phn = QStringLiteral("111");
    QString entries;
    if (journal) {
        mExportJournal::Entry e;
        e.id = 1;
        e.ownr = id;
        e.desc = "an entry";
        e.sdat = "2024-01-01";
        entries = mExportJournal::entryHead(format, id, QString()) + mExportJournal::entryRecord(format, e, {})
                  + QLatin1Char('\r') + mExportJournal::entryFoot(format);
    }
    return (mExportText::head(format) + mExportBiod::part(rec, mask, format, QString(), QString::number(id)) + entries
            + mExportText::foot(format))
        .toUtf8();
}
} // namespace

class tst_bioImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString fileFor(int format) const { return m_dir.filePath(QStringLiteral("bio") + mExportText::extension(format)); }
    bool runImport(wind_biod &w, const QString &path)
    {
        mSystemDialog::queue({true, path});
        return testmenu::choose(&w, QStringLiteral("mi_file"), 4);
    }

private slots:
    void initTestCase()
    {
        sessionfix::openFresh();
        dbfix::exec(App()->path2User(),
                    "insert into logn (id,pnom,mnom,snom,phn,user,hide,vers) values (?,?,?,?,?,?,?,?)",
                    {kUser, mDatabase::text("Zo\xC3\xAB"), mDatabase::text("Q"), mDatabase::text("Doe"),
                     mDatabase::text("982 114 305"), mDatabase::text("zoe"), 0, mDatabase::text("1.0")});
        sessionfix::login(kUser);
    }
    void init()
    {
        deleteRows();
        addRows();
        mDialog::resetLog();
    }
    void cleanup() { testenv::cancelSystemDialogs(); }

    // The sections of the file fill their pages; the rest keep what they
    // show; the names and health number stay; the window becomes changed.
    void sections_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("journal"); // the bio part of a journal export
        QTest::addColumn<bool>("taken");   // false: refused as not the account's
        QTest::newRow("csv, all") << int(CSV) << 7 << false << true;
        QTest::newRow("xml, all") << int(XML) << 7 << false << true;
        QTest::newRow("csv, all, of a journal export") << int(CSV) << 7 << true << true;
        QTest::newRow("xml, all, of a journal export") << int(XML) << 7 << true << true;
        QTest::newRow("csv, medical only") << int(CSV) << 2 << false << true;
        QTest::newRow("xml, general only") << int(XML) << 1 << false << true;
        QTest::newRow("xml, medical only (no login data)") << int(XML) << 2 << false << false;
        QTest::newRow("csv, contact only (no login data)") << int(CSV) << 4 << false << false;
    }
    void sections()
    {
        QFETCH(int, format);
        QFETCH(int, mask);
        QFETCH(bool, journal);
        QFETCH(bool, taken);
        testenv::writeFile(fileFor(format), bioFile(format, mask, kUser, journal));
        wind_biod full;
        full.show();
        const QString g = general(full), m = medical(full), c = contact(full);
        deleteRows();
        wind_biod w;
        w.show();
        const QString n = names(w), g0 = general(w), m0 = medical(w), c0 = contact(w);
        w.timr_updt->stop(); // the opening's refresh has run
        QVERIFY(g0 != g && m0 != m && c0 != c);

        QVERIFY(runImport(w, fileFor(format)));

        QCOMPARE(general(w), (mask & 1) && taken ? g : g0);
        QCOMPARE(medical(w), (mask & 2) && taken ? m : m0);
        QCOMPARE(contact(w), (mask & 4) && taken ? c : c0);
        QCOMPARE(names(w), n);
        QCOMPARE(w.isChanged(), taken);
        QCOMPARE(w.timr_updt->isActive(), taken);
        if (taken) {
            QVERIFY(mDialog::shownLog().isEmpty());
        } else {
            QCOMPARE(mDialog::shownLog().size(), 1);
            QCOMPARE(mDialog::shownLog().first().icon, mDialog::Icon::Note);
            QCOMPARE(mDialog::shownLog().first().title, QStringLiteral("Import Alert"));
            QCOMPARE(mDialog::shownLog().first().text,
                     QStringLiteral("Unable to continue.  You do not own the imported user bio."));
        }
        QVERIFY(rows().isEmpty()); // nothing is stored before Save
    }

    // Another account's file and a file that can't be read (damaged, cut short
    // or empty) change nothing; the reason is told.
    void refused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("told");
        QTest::newRow("another account's")
            << int(CSV) << QByteArray("<another>") << "You do not own the imported user bio.";
        QTest::newRow("a journal file") << int(
            CSV) << QByteArray("table,main\rid,ownr,desc,evnt,sdat,edat,dunk,clas,priv\rtable,end\r")
                                        << "You do not own the imported user bio.";
        QTest::newRow("a day that does not exist")
            << int(CSV)
            << QByteArray("table,logn\rid,pnom\r31,A\rtable,gnrl\rid,bday,male,stat\r31,2023-02-30,true,1\rtable,end\r")
            << "(line 6)";
        QTest::newRow("a physician number past 32 bits")
            << int(CSV)
            << QByteArray("table,logn\rid,phn\r31,1\rtable,medi\rid,mphy,mnum\r31,Dr,99999999999\rtable,end\r")
            << "(line 6)";
        QTest::newRow("csv, \\x00 in a contact's name")
            << int(CSV) << QByteArray("table,logn\rid,pnom\r31,A\rtable,refr\rid,name,type\r31,Ann\\x00,1\rtable,end\r")
            << "(line 6, column 7)";
        QByteArray attributes;
        for (int k = 0; k < 100000; ++k) attributes += " a" + QByteArray::number(k) + "=\"x\"";
        QTest::newRow("xml, a Login of 100,000 attributes")
            << int(XML) << "<Halvorn>\n<UserBio id=\"31\">\n<Login" + attributes + "/></UserBio></Halvorn>"
            << "(line 3, column 1)";
        QTest::newRow("xml cut off") << int(XML)
                                     << QByteArray("<Halvorn>\n<UserBio id=\"31\">\n<Login>\n<ProName field=\"pnom\">A")
                                     << "(line 4, column";
        // The export cut after the last comma of its last Boolean "true": the
        // field count holds, the closing line is gone.
        QTest::newRow("csv cut after the last comma")
            << int(CSV) << QByteArray("<cut>") << "has no closing line \"table,end\" (line 13)";
        QTest::newRow("empty") << int(XML) << QByteArray() << "\"bio.xml\" is empty.";
    }
    void refused()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, told);
        if (bytes == "<another>") bytes = bioFile(format, 7, kOther);
        if (bytes == "<cut>") {
            dbfix::exec(bio(), "update refr set adnr=1");
            bytes = bioFile(format, 7, kUser);
            QVERIFY(bytes.endsWith(",true\rtable,end\r"));
            bytes.chop(QByteArray("true\rtable,end\r").size());
        }
        testenv::writeFile(fileFor(format), bytes);
        wind_biod w;
        w.show();
        const QString g = general(w), m = medical(w), c = contact(w);

        QVERIFY(runImport(w, fileFor(format)));

        QCOMPARE(general(w), g);
        QCOMPARE(medical(w), m);
        QCOMPARE(contact(w), c);
        QVERIFY(!w.isChanged());
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY2(mDialog::shownLog().first().text.contains(told), qPrintable(mDialog::shownLog().first().text));
        QCOMPARE(mDialog::beepCount(), 0);
    }

    // The bio-data window's export, imported into an account without bio
    // rows and saved, gives back every stored value; a Boolean column without
    // a value (written as an empty text) comes back unchecked, a unit or blood
    // group without one (written empty too) as none chosen.
    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("nulls"); // statements that empty columns, as another writer may
        const QStringList flags = {"update medi set mspn=NULL, thrm=NULL", "update refr set adir=NULL"};
        const QStringList keys = {"update medi set hunt=NULL, wunt=NULL, blut=NULL"};
        QTest::newRow("csv") << int(CSV) << QStringList();
        QTest::newRow("xml") << int(XML) << QStringList();
        QTest::newRow("csv, Booleans without values") << int(CSV) << flags;
        QTest::newRow("xml, Booleans without values") << int(XML) << flags;
        QTest::newRow("csv, units and blood group without values") << int(CSV) << keys;
        QTest::newRow("xml, units and blood group without values") << int(XML) << keys;
        // No gender chosen stays none: neither "Male" nor "Female" is made up.
        const QStringList gender = {"update gnrl set male=NULL"};
        QTest::newRow("csv, no gender") << int(CSV) << gender;
        QTest::newRow("xml, no gender") << int(XML) << gender;
    }
    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(QStringList, nulls);
        for (const QString &sql : nulls) dbfix::exec(bio(), sql);
        QStringList stored = rows();
        if (!nulls.isEmpty()) QVERIFY(stored.join(QString()).contains(QStringLiteral("<null>")));
        QCOMPARE(stored.size(), 3);
        QString path;
        {
            wind_biod w;
            w.show();
            path = exportfix::prepare(format, m_dir.path());
            exportfix::answerNext();
            QVERIFY(testmenu::choose(&w, QStringLiteral("mi_file"), 5));
        }
        QVERIFY(QFileInfo::exists(path));
        deleteRows();
        wind_biod w;
        w.show();
        // No value comes in as none given: a Boolean unchecked, a unit and the
        // blood group as the window shows them before (as for such a stored row).
        QStringList medi = stored[1].split(QLatin1Char('|'));
        const std::pair<int, int> keys[] = {
            {5, w.pop_hunit->getKey()}, {7, w.pop_wunit->getKey()}, {9, w.pop_blood->getKey()}};
        for (const auto &[column, shown] : keys)
            if (medi[column] == QLatin1String("<null>")) medi[column] = QString::number(shown);
        stored[1] = medi.join(QLatin1Char('|'));
        const QString gnrl = stored[0]; // a gender none was given stays none
        stored.replaceInStrings(QStringLiteral("<null>"), QStringLiteral("0"));
        stored[0] = gnrl;
        QVERIFY(runImport(w, path));
        QVERIFY(w.isChanged());
        QVERIFY(testmenu::choose(&w, QStringLiteral("mi_file"), 0)); // Save Record
        QCOMPARE(rows(), stored);
    }
};

HALVORN_TEST_MAIN(tst_bioImport)
#include "tst_bioImport.moc"
