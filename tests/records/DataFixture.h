/*
 * Runs a record list and its window against a real database file, so that a test can compare
 * stored rows with the order of events. TempFile makes the file, and TestWindow hands its path to
 * the TestList it creates. Both classes write to the window's one log, so their lines stand in
 * call order. A key of 0 in the window means a new record, and any other key means a loaded one;
 * save() chooses its path by this. The list's queries need the session that login() starts,
 * because they filter on the current user.
 */
#pragma once
// A data window holding a record list over a temporary file with a category
// table, as the journal and categories windows are built: the list answers the
// table's events, the window the record's, each logged.
#include "DbFixture.h"

#include "controls/rbc_efldCore.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "store/mSchema.h"
#include "print/rbc_prntClas.h"
#include "records/rbc_listData.h"
#include "records/rbc_listDataPrinter.h"
#include "records/rbc_windData.h"

#include <QSqlRecord>
#include <QTemporaryDir>

namespace datafix {

// The logged-in account and another one.
constexpr int kOwner = 5;
// Rows with this owner are in the table, but the list neither shows nor deletes them while kOwner
// is logged in.
constexpr int kOther = 9;

// A new file with an empty table "clas".
struct TempFile {
    // Must stay declared before path, which is built from it in the initializer list. The
    // directory is removed with this object, so a TempFile has to outlive the windows that use its
    // path.
    QTemporaryDir dir;
    QString path;
    TempFile() : path(dir.filePath(QStringLiteral("records.dat")))
    {
        // A failure here ends the program through qFatal, so no test goes on without the table.
        mDatabase db(path);
        if (!db.create() || !mSchema::createTable(db, mSchema::kCreateClas)) qFatal("cannot make %s", qPrintable(path));
    }
    void add(int id, const QString &name, int owner = kOwner) const
    {
        mDatabase db(path);
        // By default a failed QVERIFY returns from add() only: the failure is recorded, but the
        // calling test runs on.
        QVERIFY(db.connect());
        QVERIFY(db.insert(mSchema::kClas, {"id", "name", "ownr"}, {id, mDatabase::text(name), owner}));
    }
    void exec(const QString &sql) const { dbfix::exec(path, sql); }
    // "id name owner" of every row, by key.
    QStringList rows() const
    {
        QStringList out;
        // Not filtered by owner, unlike the list, so a test can see that another account's row
        // survived. A call add(1, "ab") gives "1 ab 5".
        for (const QStringList &r : dbfix::texts(path, "select id, name, ownr from clas order by id"))
            out << r.join(QLatin1Char(' '));
        return out;
    }
};

class TestList : public rbc_listData {
public:
    QString file;
    // Borrowed from the window, not owned. Null is allowed and turns logging off.
    QStringList *log = nullptr;
    using rbc_listData::dbKeys;
    using rbc_listData::dbModel;
    using rbc_listData::dbPrint;

    QString dataPath() override { return file; }
    // A category printer; a list of its own prints nothing on it.
    std::unique_ptr<rbc_listDataPrinter> makePrinter() override
    {
        return rbc_listDataPrinter::bound<rbc_prntClas>([](rbc_prntClas &) {});
    }
    mSession dataSession() override { return App()->session(); }
    const Dictionary *dataPrefs() override { return App()->prefs(); }
    void dataOpen() override
    {
        if (log) *log << QStringLiteral("list dataOpen");
        setColumnCount(2);
        setMultipleSelection(true);
    }
    void dataUpdate(mDatabase &db) override
    {
        for (const QVariantList &r : db.rows("select id, name from clas where ownr=? order by id", {App()->userID()}))
            addRow({mDatabase::toText(r[0]), mDatabase::toText(r[1])});
    }
    void dataDelete(mDatabase &db, qint32 key) override
    {
        if (log) *log << QStringLiteral("dataDelete %1").arg(key);
        // The owner condition makes deleting another account's row match nothing, though the log
        // line above is still written.
        db.exec("delete from clas where id=? and ownr=?", {key, App()->userID()});
    }
};

class TestWindow : public rbc_windData {
public:
    QStringList log;
    TestList *list_test;
    rbc_efldCore *fld_name;
    QString file;
    using rbc_windData::dbCheckKey;
    using rbc_windData::dbConfirm;
    using rbc_windData::dbHash;
    using rbc_windData::dbKey;
    using rbc_windData::dbModel;
    using rbc_windData::dbSetKey;
    using rbc_windData::isChanged;
    using rbc_windData::setChanged;

    explicit TestWindow(const QString &path) : file(path)
    {
        auto *body = new QWidget(this);
        // Created without a parent, then put under body, which the window owns as its central
        // widget; Qt deletes the list with them.
        list_test = new TestList;
        list_test->setParent(body);
        list_test->setObjectName("list_test");
        list_test->file = path;
        list_test->log = &log;
        list_test->setGeometry(0, 0, 400, 300);
        fld_name = new rbc_efldCore(body);
        fld_name->setObjectName("fld_name");
        fld_name->setGeometry(0, 310, 400, 24);
        setCentralWidget(body);
        resize(400, 340);
        list_test->on_dataSelect.bind(this, &TestWindow::list_test_dataSelect);
        list_test->on_dataAdd.bind(this, &TestWindow::list_test_dataAdd);
        list_test->on_dataTable.bind(this, &TestWindow::list_test_dataTable);
        list_test->on_dataEdit.bind(this, &TestWindow::list_test_dataEdit);
        list_test->on_dataCommit.bind(this, &TestWindow::list_test_dataCommit);
        list_test->on_dataConfirm.bind(this, &TestWindow::list_test_dataConfirm);
        list_test->on_dataFinal.bind(this, &TestWindow::list_test_dataFinal);
        list_test->on_dataMake.bind(this, &TestWindow::list_test_dataMake);
    }

    // Save: a new record through add, a loaded one through commit; the editor
    // is cleared only when the record was stored.
    void save()
    {
        // With key 0 the list's add() is called, and with key 12, say, commit(12).
        const bool stored = dbKey() == 0 ? list_test->add() : list_test->commit(dbKey());
        // On failure the text, the key and the changed flag all stay, so the same save can be
        // tried again.
        if (!stored) return;
        fld_name->reset();
        // Without this the next save would commit over the record just stored instead of adding
        // one.
        dbSetKey(0);
        setChanged(false);
        list_test->update();
    }
    void type(const QString &text)
    {
        fld_name->setString(text);
        // Set by hand because this stands for user input; list_test_dataEdit loads text the same
        // way but leaves the flag alone.
        setChanged(true);
    }

    // The list's record events.
    void list_test_dataSelect() { log << "dataSelect"; }
    QSqlRecord list_test_dataAdd()
    {
        log << "dataAdd";
        // With no text the handler returns a record without fields; "dataAdd" is already logged by
        // then.
        if (!fld_name->hasString()) return {};
        // The key is derived from the hash of the text and passed through checkKey, so tests can't
        // count on consecutive ids.
        const qint32 key = list_test->checkKey(dbHash(fld_name->text()));
        // Read once, so dadd and dmod are equal even if midnight passes in between.
        const QString today = mDatabase::today();
        return rbc_listData::record(
            {"id", "name", "ownr", "dadd", "dmod", "vers"},
            {key, mDatabase::text(fld_name->text()), App()->userID(), today, today, mSchema::kListVersion});
    }
    QString list_test_dataTable() { return mSchema::kClas; }
    void list_test_dataEdit(const QSqlRecord &rs)
    {
        const qint32 key = mDatabase::toInt(rs.value("id"));
        const QString name = mDatabase::toText(rs.value("name"));
        log << QStringLiteral("dataEdit %1 %2").arg(key).arg(name);
        fld_name->setString(name);
        // From here on save() commits to this record rather than adding a new one.
        dbSetKey(key);
    }
    QSqlRecord list_test_dataCommit(const QSqlRecord &rs)
    {
        log << "dataCommit";
        // Works on a copy of the given record and replaces only the name; the other fields, id and
        // owner among them, go back as they came.
        QSqlRecord r = rs;
        r.setValue("name", mDatabase::text(fld_name->text()));
        return r;
    }
    bool list_test_dataConfirm(int action)
    {
        log << QStringLiteral("dataConfirm %1").arg(action);
        switch (action) {
        case ConfirmDelete: return dbConfirm(ConfirmDelete);
        case ConfirmDiscard: return mayDiscard();
        // An action without a case of its own is refused.
        default: return false;
        }
    }
    void list_test_dataFinal(int action)
    {
        log << QStringLiteral("dataFinal %1").arg(action);
        // Clears only the flag; text and key stay, whereas list_test_dataMake resets all three.
        setChanged(false);
    }
    void list_test_dataMake()
    {
        log << "dataMake";
        fld_name->reset();
        dbSetKey(0);
        setChanged(false);
    }

protected:
    QString dataPath() override { return file; }
    void dataOpen() override
    {
        // Logged before the list is updated, so this line precedes whatever the update logs.
        log << QStringLiteral("dataOpen key %1").arg(dbKey());
        list_test->update();
    }
};

// Starts a session of the logged-in account (once per program).
inline void login()
{
    // Makes repeated calls harmless, so each test can call this first.
    if (App()->userID() == kOwner) return;
    App()->open();
    QVERIFY(!App()->isFatal());
    App()->startSession(kOwner, QStringLiteral("ann"), QByteArray(16, 'x'));
    QCOMPARE(App()->userID(), kOwner);
}

// Every confirmation on, no box shown yet.
inline void freshCase()
{
    // Preferences and the dialog log are shared across the program, so call this at the start of a
    // case to drop what an earlier one left.
    App()->prefs()->setValue(QStringLiteral("mflg"), 7);
    mDialog::resetLog();
}

} // namespace datafix
