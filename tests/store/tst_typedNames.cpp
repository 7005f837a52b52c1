// The rule for a file name typed alone (mSaveFile::refusedName) and the join of
// a name to its folder (mSaveFile::inFolder): a name the rule lets through is
// a file in the folder, exactly as typed; any other is refused in words that
// quote it, and joins to no file at all.
#include "../support/RamTemp.h"
#include "../support/TypedNames.h"
#include "store/mSaveFile.h"

#include <QFileInfo>
#include <QtTest>

class tst_typedNames : public QObject {
    Q_OBJECT
private slots:
    void rule_data()
    {
        typednames::addColumns();
        typednames::addRows();
        // A field of a window takes no zero character; the rule refuses one all the same.
        QTest::newRow("a zero character") << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                                          << QStringLiteral("has a zero character in it");
    }
    void rule()
    {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        const QString folder = QStringLiteral("/home/ann/Documents");
        const QString why = mSaveFile::refusedName(name);
        if (refused.isEmpty()) {
            QCOMPARE(why, QString());
            const QString file = mSaveFile::inFolder(folder, name);
            QCOMPARE(file, folder + u'/' + name);
            QCOMPARE(QFileInfo(file).fileName(), name);
            QCOMPARE(QFileInfo(file).absolutePath(), folder);
            return;
        }
        QVERIFY2(why.contains(refused), qPrintable(why));
        QVERIFY2(why.front().isUpper() && !why.endsWith(u'.'), qPrintable(why)); // a sentence without its stop
        if (!name.isEmpty()) QVERIFY2(why.contains(u'"' + name + u'"'), qPrintable(why));
    }

    // A name that is no file in the folder joins to none: never the folder
    // itself, its parent or a folder below it.
    void inFolderJoinsChildrenOnly_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("a name") << "/a/b" << "x.pdf" << "/a/b/x.pdf";
        QTest::newRow("a folder with its slash") << "/a/b/" << "x.pdf" << "/a/b/x.pdf";
        QTest::newRow("a resource's colon") << "/a/b" << ":x" << "/a/b/:x";
        QTest::newRow("the folder itself") << "/a/b" << "." << "";
        QTest::newRow("its parent") << "/a/b" << ".." << "";
        QTest::newRow("a path below") << "/a/b" << "~/x.pdf" << "";
        QTest::newRow("a path above") << "/a/b" << "../x.pdf" << "";
        QTest::newRow("no name") << "/a/b" << "" << "";
    }
    void inFolderJoinsChildrenOnly()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTEST(mSaveFile::inFolder(folder, name), "file");
    }
};

HALVORN_STORE_TEST_MAIN(tst_typedNames)
#include "tst_typedNames.moc"
