// The folder chooser with its dialog answered in the test: the dialog's
// title, prompt and starting folder, a chosen or cancelled folder, the
// preview field, and the saved-location text round trip.
#include "TestMain.h"

#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_efldCore.h"
#include "core/mSystemDialog.h"

#include <QDir>

namespace {
// A window's answers to the button's events; an empty text or null leaves one unanswered.
struct Owner {
    rbc_efldCore preview;
    rbc_bbtnDir btn;
    QString start;
    QString prompt;
    bool answerPreview = true;
    int changed = 0;

    // The hooks capture this, so an Owner must stay where it was built. They read the fields when
    // called, so a test may set start, prompt or answerPreview after construction.
    Owner()
    {
        btn.on_pathPreview = [this] { return answerPreview ? &preview : nullptr; };
        btn.on_pathDefault = [this] { return start; };
        btn.on_pathPrompt = [this] { return prompt; };
        btn.on_pathChanged = [this] { ++changed; };
        // Read-only binds the user only; setString from code still changes the text.
        preview.setReadOnly(true);
    }
};
} // namespace

// Qt Test runs a slot once per row of the function with the same name plus _data, so the two names
// must change together. Q_OBJECT in a .cpp file also needs the include of the .moc file at the
// end.
class tst_folder : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, so no queued answer or logged request
    // reaches the next one. setLocation relies on this, as it queues an answer without a reset of
    // its own.
    void cleanup() { mSystemDialog::reset(); }
    void dialogRequest_data();
    void dialogRequest();
    void chooseOrCancel_data();
    void chooseOrCancel();
    void setLocation_data();
    void setLocation();
    void openingShowsStartingFolder();

private:
    // One folder for the whole run, deleted together with the test object.
    QTemporaryDir m_tmp;
};

void tst_folder::dialogRequest_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("shownPrompt");
    QTest::addColumn<QString>("shownStart"); // "docs": the Documents folder
    // With both texts empty the button falls back to its own prompt and to the Documents folder.
    QTest::newRow("unanswered") << ""
                                << ""
                                << "Choose a new directory"
                                << "docs";
    QTest::newRow("window's prompt and folder") << "Save exported files in this directory."
                                                << "/tmp"
                                                << "Save exported files in this directory."
                                                << "/tmp";
}

void tst_folder::dialogRequest()
{
    QFETCH(QString, prompt);
    QFETCH(QString, start);
    QFETCH(QString, shownPrompt);
    QFETCH(QString, shownStart);
    Owner o;
    o.prompt = prompt;
    o.start = start;
    mSystemDialog::reset();
    // The answer must be queued before the click, which takes it while opening the dialog.
    mSystemDialog::queue({}); // Cancel
    o.btn.click();
    const QList<mSystemDialog::Request> asked = mSystemDialog::askedLog();
    // QCOMPARE leaves the function on failure, so asked[0] is not read from an empty list.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, mSystemDialog::Kind::Folder);
    QCOMPARE(asked[0].title, QString("Change the directory"));
    QCOMPARE(asked[0].accept, QString("Select"));
    QCOMPARE(asked[0].prompt, shownPrompt);
    // The Documents path differs between machines, so the table holds a marker that is resolved
    // here.
    QCOMPARE(asked[0].start, shownStart == "docs" ? kvJL_core::documentsLocation() : shownStart);
    QVERIFY(QDir(asked[0].start).isAbsolute());
}

void tst_folder::chooseOrCancel_data()
{
    QTest::addColumn<bool>("withPreview");
    QTest::addColumn<QStringList>("answers"); // one per click; empty: Cancel
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<int>("changed");
    const QString a = QDir::tempPath() + "/a";
    const QString b = QDir::tempPath() + "/b";
    QTest::newRow("chosen") << true << QStringList{a} << a << a << 1;
    // With /tmp as the temporary folder, "/tmp//a/./" is stored and previewed as "/tmp/a".
    QTest::newRow("path cleaned") << true << QStringList{QDir::tempPath() + "//a/./"} << a << a << 1;
    QTest::newRow("cancelled") << true << QStringList{""} << ""
                               << "before" << 0;
    // Cancel keeps the earlier choice and raises no second pathChanged.
    QTest::newRow("chosen, then cancelled") << true << QStringList{a, ""} << a << a << 1;
    QTest::newRow("chosen twice") << true << QStringList{a, b} << b << b << 2;
    // Without a preview field the folder is still taken, but pathChanged is not raised; "before"
    // shows that the field was left alone.
    QTest::newRow("no preview field") << false << QStringList{a} << a << "before" << 0;
}

void tst_folder::chooseOrCancel()
{
    QFETCH(bool, withPreview);
    QFETCH(QStringList, answers);
    QFETCH(QString, location);
    QFETCH(QString, preview);
    QFETCH(int, changed);
    Owner o;
    o.answerPreview = withPreview;
    o.preview.setString("before");
    mSystemDialog::reset();
    // The answers are queued first and then taken in order, one per click: {a, ""} becomes {true,
    // a}, then {false, ""}.
    for (const QString &a : answers) mSystemDialog::queue({!a.isEmpty(), a});
    for (int i = 0; i < answers.size(); ++i) o.btn.click();
    QCOMPARE(mSystemDialog::askedLog().size(), answers.size()); // every queued answer taken
    QCOMPARE(o.btn.location(), location);
    QCOMPARE(o.preview.text(), preview);
    QCOMPARE(o.changed, changed);
}

void tst_folder::setLocation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("preview");
    // Must equal the folder that setLocation chooses before it applies the row's text.
    const QString kept = QDir::tempPath() + "/kept";
    QTest::newRow("empty changes nothing") << "" << kept << kept;
    QTest::newRow("relative changes nothing") << "Documents/x" << kept << kept;
    QTest::newRow("absolute folder") << "/srv/exports"
                                     << "/srv/exports"
                                     << "/srv/exports";
    // The double slash, the ".." step and the closing slash are resolved in the text, so what is
    // stored is the plain path.
    QTest::newRow("cleaned") << "/srv//exports/../data/"
                             << "/srv/data"
                             << "/srv/data";
}

void tst_folder::setLocation()
{
    QFETCH(QString, text);
    QFETCH(QString, location);
    QFETCH(QString, preview);
    Owner o;
    const QString kept = QDir::tempPath() + "/kept";
    // Starting from a chosen folder lets the refused texts show that location and preview keep
    // their old values.
    mSystemDialog::queue({true, kept});
    o.btn.click();
    QCOMPARE(o.changed, 1);

    o.btn.setLocation(text);
    QCOMPARE(o.btn.location(), location);
    QCOMPARE(o.preview.text(), preview);
    QCOMPARE(o.changed, 1); // setLocation raises no pathChanged

    // What location gives, another button takes back to the same folder.
    Owner other;
    other.btn.setLocation(o.btn.location());
    QCOMPARE(other.btn.location(), o.btn.location());
    QCOMPARE(other.preview.text(), o.btn.location());
}

void tst_folder::openingShowsStartingFolder()
{
    // Unanswered pathDefault: the preview stays and the folder unset.
    Owner plain;
    plain.preview.setString("as it was");
    // Showing the button is what makes it ask for the starting folder.
    plain.btn.show();
    QCOMPARE(plain.preview.text(), QString("as it was"));
    QCOMPARE(plain.btn.location(), QString());

    // Answered: the preview shows the starting folder, the button still has none.
    Owner o;
    o.start = m_tmp.path();
    o.btn.show();
    QCOMPARE(o.preview.text(), QDir(m_tmp.path()).absolutePath());
    QCOMPARE(o.btn.location(), QString());
    QCOMPARE(o.changed, 0);

    // A folder set before the opening stays the one shown.
    Owner loaded;
    loaded.start = m_tmp.path();
    // Must come before show: the opening then leaves this folder in place although pathDefault has
    // an answer.
    loaded.btn.setLocation("/srv/data");
    loaded.btn.show();
    QCOMPARE(loaded.preview.text(), QString("/srv/data"));
}

HALVORN_TEST_MAIN(tst_folder)
#include "tst_folder.moc"
