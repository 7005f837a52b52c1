#pragma once
// A session over a fresh data folder for the notes and immunisation tests: an
// application whose account's choice to encipher, and a failing cipher, are
// switches of the test; rows of the notes and immunisation tables written and
// read directly.
#include "SessionFixture.h"

#include "DialogDriver.h"
#include "store/mSchema.h"

namespace detailsfix {

// The logged-in account and another one.
constexpr int kOwner = 5;
constexpr int kOther = 9;

class App : public kvJL_logn {
public:
    using kvJL_logn::kvJL_logn;
    bool encipher = false;
    bool brokenCipher = false;
    bool userEncrypt() const override { return encipher; }
    // An empty key makes every cipher call fail.
    QByteArray userPwd() const override { return brokenCipher ? QByteArray() : kvJL_logn::userPwd(); }
};

inline App *app() { return static_cast<App *>(::App()); }

// Opens the application on a fresh folder once per program and logs in.
inline void start()
{
    if (::App()->userID() != kOwner) {
        sessionfix::openFresh();
        sessionfix::login(kOwner);
    }
}

// Empties both tables, switches the cipher back to normal, clears the box log.
inline void freshCase()
{
    app()->encipher = false;
    app()->brokenCipher = false;
    for (const auto &[file, table] :
         {std::pair{::App()->path2Note(), mSchema::kNote}, std::pair{::App()->path2Main(), mSchema::kImmu}}) {
        mDatabase db(file);
        QVERIFY(db.connect());
        db.exec(QStringLiteral("delete from ") + table);
        QVERIFY(!db.error());
    }
    ::App()->prefs()->setValue(QStringLiteral("mflg"), 7);
    mDialog::resetLog();
}

using dbfix::exec;

inline void addNote(qint32 id, qint32 entry, const QString &desc, bool hide = false, qint32 owner = kOwner,
                    const QString &dadd = QStringLiteral("2020-01-02"), const QVariant &dmod = QVariant())
{
    exec(::App()->path2Note(),
         QStringLiteral("insert into kvJL (id, desc, ownr, main, hide, dadd, dmod, vers) values (?,?,?,?,?,?,?,?)"),
         {id, desc, owner, entry, hide ? 1 : 0, dadd, dmod, mDatabase::text(mSchema::kRowVersion)});
}

inline void addImmu(qint32 entry, qint32 vaccine, const QString &name, const QString &dimm, qint32 owner = kOwner)
{
    exec(::App()->path2Main(),
         QStringLiteral("insert into immu (id, ownr, immu, name, dimm, dadd, vers) values (?,?,?,?,?,?,?)"),
         {entry, owner, vaccine, mDatabase::text(name), dimm, QStringLiteral("2020-01-02"),
          mDatabase::text(mSchema::kListVersion)});
}

// The columns of every row of a table, each row joined by blanks.
inline QStringList rows(const QString &file, const QString &table, const QString &columns, const QString &order)
{
    QStringList out;
    for (const QStringList &r :
         dbfix::texts(file, QStringLiteral("select %1 from %2 order by %3").arg(columns, table, order)))
        out << r.join(QLatin1Char(' '));
    return out;
}

// "main ownr desc hide" of every note, or the columns asked for.
inline QStringList notes(const QString &columns = QStringLiteral("main, ownr, desc, hide"))
{
    return rows(::App()->path2Note(), mSchema::kNote, columns, QStringLiteral("main, ownr, desc"));
}

// "id ownr immu name dimm" of every immunisation row, or the columns asked for.
inline QStringList immus(const QString &columns = QStringLiteral("id, ownr, immu, name, dimm"))
{
    return rows(::App()->path2Main(), mSchema::kImmu, columns, QStringLiteral("id, ownr"));
}

} // namespace detailsfix
