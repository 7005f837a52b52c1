#pragma once
// Damage the engine's check of every page finds while a plain read passes over
// it, as a failing disk or another program writing into a file leaves it: one
// or a few bytes of a table's pages, written straight into the file. Store
// library only (the store's own tests use it too).
//
//   pagedamage::make(file, table, Kind, keepTime)
//
// Each is made at the far end of the table (its last rows by rowid), away from
// the rows a test changes, so that a write there passes over it as a read does:
// HeaderCounts: the fragmented-bytes count of the last leaf page's header raised
// by 7; EqualCells: the second cell pointer of the last leaf made equal to the
// first (a scan reads one row twice and misses another); ChildPage: the last
// child page number of the table's root made equal to its right-most one (a part
// of the table read twice, another never); FreelistTrunk: the first leaf entry
// of the file's first freelist trunk pointed at the table's last leaf, which is
// in use (the file needs free pages: makeFreePages). keepTime puts the file's
// modification time back.
//
//   pagedamage::hideRow(file, table, rowid, keepTime)
//
// The cell count of the leaf page that holds the row lowered by one: every plain
// read then passes over that page's last row without an error (the row must be
// its page's last: the test fails otherwise). `bytesOf(files)` reads files
// whole, to compare before and after a step. `lose(file, table, how)` removes,
// cuts short, replaces or hides a row of a file while the program runs, and
// `lostFileRows` is the table of those losses for a step that refuses over them.
#include "store/mAccount.h"
#include "store/mDataFolder.h"
#include "store/mDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace pagedamage {

enum class Kind { HeaderCounts, EqualCells, ChildPage, FreelistTrunk };

inline const char *name(Kind k)
{
    switch (k) {
    case Kind::HeaderCounts: return "page header's counts";
    case Kind::EqualCells: return "equal cell pointers";
    case Kind::ChildPage: return "child page number";
    case Kind::FreelistTrunk: return "freelist trunk";
    }
    return "?";
}
inline const QList<Kind> &all()
{
    static const QList<Kind> kinds{Kind::HeaderCounts, Kind::EqualCells, Kind::ChildPage, Kind::FreelistTrunk};
    return kinds;
}

namespace detail {
inline quint32 be(const QByteArray &b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | quint8(b[at + i]);
    return v;
}
inline void put(QByteArray &b, qsizetype at, int size, quint32 v)
{
    for (int i = size - 1; i >= 0; --i, v >>= 8) b[at + i] = char(v & 0xFF);
}
// Where page `page` (1-based) starts in the file, and where its b-tree header starts.
inline qsizetype pageAt(quint32 pageSize, quint32 page) { return qsizetype(page - 1) * pageSize; }
inline qsizetype headerAt(quint32 pageSize, quint32 page) { return pageAt(pageSize, page) + (page == 1 ? 100 : 0); }
inline bool interior(const QByteArray &b, qsizetype hdr) { return quint8(b[hdr]) == 5; }
inline int cells(const QByteArray &b, qsizetype hdr) { return int(be(b, hdr + 3, 2)); }
// The left child of an interior table page's cell `i`.
inline qsizetype childAt(const QByteArray &b, quint32 pageSize, quint32 page, int i)
{
    const qsizetype hdr = headerAt(pageSize, page);
    return pageAt(pageSize, page) + qsizetype(be(b, hdr + 12 + 2 * i, 2));
}
// The root page of `table` in `file`, and the file's page size (0 when not found: the test fails).
inline void rootPage(const QString &file, const QString &table, quint32 &root, quint32 &pageSize)
{
    mDatabase db(file);
    QVERIFY(db.connect());
    const QList<QVariantList> r =
        db.rows(QStringLiteral("select rootpage from sqlite_master where type='table' and name=?"), {table});
    QVERIFY2(r.size() == 1, qPrintable(table));
    root = quint32(mDatabase::toInt(r.first().value(0)));
    pageSize = quint32(mDatabase::toInt(db.rows(QStringLiteral("pragma page_size")).value(0).value(0)));
}
// The engine's variable-length integer at `at`.
inline qint64 varint(const QByteArray &b, qsizetype at)
{
    qint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        const quint8 c = quint8(b[at + i]);
        if (i == 8) return (v << 8) | c;
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) break;
    }
    return v;
}
} // namespace detail

// Keeps the bytes of the files and puts them back when it goes, taking their
// damage marks away then and when it is made (for the tests after a damaging one).
class KeptFiles {
public:
    explicit KeptFiles(const QStringList &files) : m_files(files)
    {
        for (const QString &file : m_files) {
            QFile f(file);
            m_bytes << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
            mDataFolder::clearDamaged(file);
        }
    }
    ~KeptFiles()
    {
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            QFile f(m_files[i]);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(m_bytes[i]);
            f.close();
            mDataFolder::clearDamaged(m_files[i]);
            // Put back as the store left it: the next case starts from the file it knows.
            mDatabase::passedCheck(m_files[i]);
        }
    }
    KeptFiles(const KeptFiles &) = delete;
    KeptFiles &operator=(const KeptFiles &) = delete;

private:
    QStringList m_files;
    QList<QByteArray> m_bytes;
};

// Gives the file `pages` free pages or more (a table filled and dropped).
inline void makeFreePages(const QString &file, int pages = 64)
{
    mDatabase db(file);
    QVERIFY(db.connect());
    db.exec(QStringLiteral("create table spare (b blob)"));
    QVERIFY(!db.error());
    QVERIFY(db.transaction());
    for (int i = 0; i < pages; ++i) QVERIFY(db.insert(QStringLiteral("spare"), {QStringLiteral("b")}, {QByteArray(3000, 'x')}));
    QVERIFY(db.commit());
    db.exec(QStringLiteral("drop table spare"));
    QVERIFY(!db.error());
}

// The file of `f` that "journal", "notes", "users" or "bio" names, and the
// table whose pages its damage is made in.
inline std::pair<QString, QString> target(const mAccount::Files &f, const QString &which)
{
    if (which == QLatin1String("journal")) return {f.journal, QStringLiteral("main")};
    if (which == QLatin1String("notes")) return {f.notes, QStringLiteral("kvJL")};
    if (which == QLatin1String("users")) return {f.users, QStringLiteral("logn")};
    return {f.bio, QStringLiteral("gnrl")};
}

// Makes `table` of `file` more than one level deep with rows of no account
// (keys 1,000,000 on, `desc` or the table's second column filled), at the far end of
// the table, and gives the file free pages: every kind can then be made.
inline void prepare(const QString &file, const QString &table, int rows = 300)
{
    {
        mDatabase db(file);
        QVERIFY(db.connect());
        QStringList cols;
        for (const QVariantList &c : db.rows(QStringLiteral("select name from pragma_table_info(?)"), {table}))
            cols << mDatabase::toText(c.value(0));
        QVERIFY(cols.size() >= 2);
        const QString filled = cols.contains(QStringLiteral("desc")) ? QStringLiteral("desc") : cols[1];
        db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                               "insert into %1 (id, %2) select 1000000 + i, hex(randomblob(100)) from n")
                    .arg(table, mDatabase::quoted(filled)),
                {rows});
        QVERIFY2(!db.error(), qPrintable(db.errorText()));
    }
    makeFreePages(file);
}

// The first bytes of the table's root page overwritten, as a failing disk
// leaves them: every read of the table fails.
inline void breakRoot(const QString &file, const QString &table)
{
    quint32 root = 0, pageSize = 0;
    detail::rootPage(file, table, root, pageSize);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(root > 1 && f.seek(qint64(root - 1) * pageSize));
    QCOMPARE(f.write(QByteArray(16, char(0xA5))), qint64(16));
}

inline void readAll(const QString &file, QByteArray &b)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    b = f.readAll();
}

// The table's root page, the file's page size and its bytes.
inline void load(const QString &file, const QString &table, quint32 &root, quint32 &pageSize, QByteArray &b)
{
    detail::rootPage(file, table, root, pageSize);
    QVERIFY(root > 0 && pageSize > 0);
    readAll(file, b);
}

// Writes `b` over `file`, its modification time put back when `keepTime`.
inline void writeBack(const QString &file, const QByteArray &b, bool keepTime)
{
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &before) == 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QCOMPARE(f.write(b), qint64(b.size()));
    f.close();
    if (keepTime) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);
    }
}

// Hides row `rowid` of `table`: the cell count of the leaf page that holds it,
// its last row, lowered by one.
inline void hideRow(const QString &file, const QString &table, qint64 rowid, bool keepTime = false)
{
    using namespace detail;
    quint32 root = 0, pageSize = 0;
    QByteArray b;
    load(file, table, root, pageSize, b);
    if (QTest::currentTestFailed()) return;
    // Down the child whose keys reach the row's.
    quint32 page = root;
    while (interior(b, headerAt(pageSize, page))) {
        const qsizetype hdr = headerAt(pageSize, page);
        quint32 next = be(b, hdr + 8, 4);
        for (int i = 0; i < cells(b, hdr); ++i) {
            const qsizetype cell = childAt(b, pageSize, page, i);
            if (rowid <= varint(b, cell + 4)) {
                next = be(b, cell, 4);
                break;
            }
        }
        page = next;
    }
    const qsizetype hdr = headerAt(pageSize, page);
    const int n = cells(b, hdr);
    QVERIFY2(n >= 1, "a leaf holding the row");
    // The last cell: its payload size, then its rowid.
    qsizetype last = pageAt(pageSize, page) + qsizetype(be(b, hdr + 8 + 2 * (n - 1), 2));
    int skip = 0;
    while (skip < 9 && (quint8(b[last + skip]) & 0x80)) ++skip;
    QVERIFY2(varint(b, last + skip + 1) == rowid, "the row is the last of its page");
    put(b, hdr + 3, 2, quint32(n - 1));
    writeBack(file, b, keepTime);
}

// Damages `table` of `file` (a table of rowids) as `kind` says.
inline void make(const QString &file, const QString &table, Kind kind, bool keepTime = false)
{
    using namespace detail;
    quint32 root = 0, pageSize = 0;
    QByteArray b;
    load(file, table, root, pageSize, b);
    if (QTest::currentTestFailed()) return;

    // The table's last leaf: down the right-most child of each interior page.
    quint32 leaf = root;
    while (interior(b, headerAt(pageSize, leaf))) leaf = be(b, headerAt(pageSize, leaf) + 8, 4);
    switch (kind) {
    case Kind::HeaderCounts: {
        const qsizetype hdr = headerAt(pageSize, leaf);
        b[hdr + 7] = char(quint8(b[hdr + 7]) + 7);
        break;
    }
    case Kind::EqualCells: {
        const qsizetype hdr = headerAt(pageSize, leaf);
        QVERIFY2(cells(b, hdr) >= 2, "a leaf of two cells or more");
        put(b, hdr + 10, 2, be(b, hdr + 8, 2));
        break;
    }
    case Kind::ChildPage: {
        const qsizetype hdr = headerAt(pageSize, root);
        QVERIFY2(interior(b, hdr) && cells(b, hdr) >= 1, "a table of more than one level");
        put(b, childAt(b, pageSize, root, cells(b, hdr) - 1), 4, be(b, hdr + 8, 4));
        break;
    }
    case Kind::FreelistTrunk: {
        const quint32 trunk = be(b, 32, 4);
        QVERIFY2(trunk != 0 && be(b, pageAt(pageSize, trunk) + 4, 4) > 0, "free pages in the file");
        put(b, pageAt(pageSize, trunk) + 8, 4, leaf);
        break;
    }
    }
    writeBack(file, b, keepTime);
}

// The cell count of the table's last leaf (the page of its highest rowids)
// lowered by one, as a failing disk leaves it: every plain read skips that
// page's last row without an error; only the engine's check finds it.
// keepTime puts the file's modification time back.
inline void hideLastRow(const QString &file, const QString &table, bool keepTime = false)
{
    qint64 last = 0;
    {
        mDatabase db(file);
        QVERIFY(db.connect());
        const QList<QVariantList> r = db.rows(QStringLiteral("select max(rowid) from %1").arg(mDatabase::quoted(table)));
        QVERIFY2(!db.error() && r.size() == 1 && !r.first().value(0).isNull(), "a row in the table");
        last = r.first().value(0).toLongLong();
    }
    hideRow(file, table, last, keepTime);
}

// The bytes of each file (empty for one that can't be read): what a step over damage must leave as it was.
inline QList<QByteArray> bytesOf(const QStringList &files)
{
    QList<QByteArray> out;
    for (const QString &file : files) {
        QFile f(file);
        out << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return out;
}

// A data file lost while the program runs, as `how` says: "removed", "cut short" (its first pages only: the header
// and the schema stay, the tables' pages go), "replaced" (by bytes that are no database), "hidden" (the last row of
// `table` hidden; "hidden, time put back" with the file's time put back).
inline void lose(const QString &file, const QString &table, const QString &how)
{
    if (how.startsWith(QLatin1String("hidden"))) {
        hideLastRow(file, table, how.endsWith(QLatin1String("put back")));
        return;
    }
    if (how == QLatin1String("removed")) {
        QVERIFY(QFile::remove(file));
        return;
    }
    QFile f(file);
    if (how == QLatin1String("cut short")) {
        const qint64 pages = f.size() / 4096;
        QVERIFY(pages >= 2);
        QVERIFY(f.resize((pages + 1) / 2 * 4096 - (pages == 2 ? 0 : 4096)));
        return;
    }
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.write(QByteArray(8192, 'x')) == 8192);
}

// The rows of a step over the journal and the notes (the notes asked for, column "notes", or not) that refuses when
// a file it needs is lost (lose): columns "which" (journal, notes), "how", "notes", "told" (empty: the step is done),
// each told with "Nothing was <done>." (exported, printed); `notesOff` names the row without the notes.
inline void lostFileRows(const QString &done, const char *notesOff)
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("told");
    const QString nothing = QStringLiteral(" Nothing was %1.").arg(done);
    const QString removed =
        QStringLiteral("Failed to read the database file %1: it was moved or removed while Halvorn was running.")
        + nothing;
    const QString damaged = QStringLiteral("Failed to read the database file %1: it is %2.") + nothing;
    const QString hidden = QStringLiteral("The %1 file is damaged: its records could not all be read from %2.") + nothing;
    QTest::newRow("notes removed") << "notes" << "removed" << true << removed.arg("bW7Knote.dat");
    QTest::newRow(notesOff) << "notes" << "removed" << false << QString();
    for (const auto &[which, file] : {std::pair{"notes", "bW7Knote.dat"}, std::pair{"journal", "bW7KkvJL.dat"}}) {
        const QString w = QString::fromLatin1(which);
        if (w == QLatin1String("journal"))
            QTest::newRow("journal removed") << w << "removed" << true << removed.arg(file);
        QTest::newRow(qPrintable(w + " cut short")) << w << "cut short" << true << damaged.arg(file, "damaged");
        QTest::newRow(qPrintable(w + " replaced")) << w << "replaced" << true << damaged.arg(file, "not a database");
        for (const char *how : {"hidden", "hidden, time put back"})
            QTest::newRow(qPrintable(w + ' ' + how)) << w << how << true << hidden.arg(w, file);
    }
}

} // namespace pagedamage
