// The store library on its own: no application object, no graphics, no display.
// This program links only halvorn_store; the layers check makes sure it needs no
// graphics library at run time.
#include "../support/RamTemp.h"
#include "store/Dictionary.h"
#include "store/mColour.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mPrefsFile.h"
#include "store/mSchema.h"

#include <QBuffer>
#include <QSqlError>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

// The slots do not depend on one another: each makes its own dictionary, database folder or key,
// so they pass in any order.
class TestStoreOnly : public QObject {
    Q_OBJECT
private slots:
    void prefsFileRoundTripsEveryType()
    {
        Dictionary prefs;
        prefs.setValue("lfnt", QStringLiteral("Zoë"));
        prefs.setValue("lsiz", 12);
        prefs.setValue("dprv", true);
        // Three different bytes, so a swapped channel order fails the byte check below.
        prefs.setValue("dhue", QVariant::fromValue(mColour{0xFF, 0x01, 0x80}));
        const QByteArray bytes = mPrefsFile::write(prefs, {});
        // The colour entry: key, code 16, three bytes.
        QVERIFY(bytes.contains(QByteArray("dhue\x10\xFF\x01\x80", 8)));

        Dictionary back;
        // back starts with the same keys but null values, so a value that read leaves unfilled
        // makes the comparison fail.
        for (const QString &k : prefs.keys()) back.setValue(k, QVariant());
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        mPrefsFile::read(in, back);
        QVERIFY(back == prefs);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(back.value("dhue").value<mColour>(), (mColour{0xFF, 0x01, 0x80}));
    }

    void databaseKeepsTypedTextsExactly()
    {
        QTemporaryDir dir;
        mDatabase db(dir.filePath(mSchema::kJournalFile));
        QVERIFY(db.create());
        db.exec(mSchema::kCreateMain);
        QVERIFY2(!db.error(), qPrintable(db.errorText()));
        // A text with leading zeros shows a lost type: taken as a number anywhere on the way, it
        // would come back as "7".
        QVERIFY(db.insert(mSchema::kMain, {"id", "ownr", "desc"}, {1, 1, mDatabase::text("007")}));
        const auto rows = db.rows("select desc from main where id=?", {1});
        // A failed comparison ends the test here, so rows[0] below is not reached on an empty
        // result.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(mDatabase::toText(rows[0][0]), QStringLiteral("007"));
    }

    void cipherRoundTripsAndReportsNothing()
    {
        const QByteArray key = QCryptographicHash::hash("secret", QCryptographicHash::Md5);
        // ok starts false, so the first check proves that convert set it; it is true before the
        // last call, which must therefore clear it.
        bool ok = false;
        const QString stored = mEncryption::convert(key, QStringLiteral("Peanut allergy"), true, &ok);
        QVERIFY(ok);
        QCOMPARE(mEncryption::convert(key, stored, false, &ok), QStringLiteral("Peanut allergy"));
        QVERIFY(ok);
        QCOMPARE(mEncryption::convert(key, QStringLiteral("not base64!"), false, &ok), QStringLiteral("Fail"));
        QVERIFY(!ok);
    }
};

HALVORN_STORE_TEST_MAIN(TestStoreOnly)
#include "tst_storeonly.moc"
