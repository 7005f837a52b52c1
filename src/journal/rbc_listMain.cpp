#include "rbc_listMain.h"
#include "store/mJournalRows.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mJournal.h"
#include "store/mPrefKeys.h"
#include "controls/rbc_listModel.h"
#include "core/mCipherAlert.h"
#include "store/mColour.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "dialogs/dialogShell.h"
#include "dialogs/wind_goto.h"
#include "export/rbc_xprtMain.h"
#include "print/rbc_prntMain.h"

#include <QAction>
#include <QColor>
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <charconv>
#include <numeric>
#include <memory>

using mRecordKey::fill;

const QString rbc_listMain::kMark = QStringLiteral("*");
const QString rbc_listMain::kNoCategory = QStringLiteral("----");
const QString rbc_listMain::kContinuing = QStringLiteral("Continuing");
const QStringList rbc_listMain::kDragTypes{QStringLiteral("id"),   QStringLiteral("clas"), QStringLiteral("dunk"),
                                           QStringLiteral("desc"), QStringLiteral("evnt"), QStringLiteral("priv"),
                                           QStringLiteral("sdat"), QStringLiteral("edat")};
const QList<int> rbc_listMain::kDragCells{ColKey, ColClas, ColDunk, ColDesc, ColEvnt, ColPriv, ColSdat, ColEdat};

namespace {
const QString kNotesClosed =
    QStringLiteral("The entry was not deleted: the notes file %DBF% cannot be opened.");
const QString kDeleteFailed = QStringLiteral("Failed to delete the record from the database table '%TBL%'.");
const QString kFail = QStringLiteral("Fail");

// The conditions of the View items 0 "Private", 1 "Milestones", 2 "Events"
// (3 "All" has none).
const QString kViewConditions[3] = {QStringLiteral("priv=1"), QStringLiteral("evnt=0"), QStringLiteral("evnt=1")};
constexpr int kViewAll = 3;

// The stored column a header sorts by; empty for a column that doesn't sort.
QString orderColumn(int column)
{
    switch (column) {
    case rbc_listMain::ColDesc: return QStringLiteral("desc");
    case rbc_listMain::ColSdat: return QStringLiteral("sdat");
    case rbc_listMain::ColEdat: return QStringLiteral("edat");
    case rbc_listMain::ColClas: return QStringLiteral("clas");
    default: return {};
    }
}

// A row's tag: what a header click sorts by, as the engine holds it, and
// whether its text could not be deciphered. Bits 0-31 the category key; three
// bits each, from bit 32, the kind of the description, start date, stop date
// and category key; bit 44 undeciphered; from bit 45 one bit each for a value
// of these four kept aside (where the cell differs from the stored value).
// A sort in memory orders as the engine does: null, then numbers by value,
// then text, then blobs (both byte by byte).
enum SortKind : quint64 { KindNull = 0, KindInteger = 1, KindReal = 2, KindText = 3, KindBlob = 4 };
constexpr int kSortSlot[rbc_listMain::ColCount] = {-1, -1, -1, 0, 1, 2, 3, -1};
constexpr int kKindShift = 32;
constexpr quint64 kUndeciphered = quint64(1) << 44;
constexpr int kAsideShift = 45;

quint64 kindOf(mDatabase::Row::Kind kind)
{
    switch (kind) {
    case mDatabase::Row::Kind::Integer: return KindInteger;
    case mDatabase::Row::Kind::Real: return KindReal;
    case mDatabase::Row::Kind::Text: return KindText;
    case mDatabase::Row::Kind::Blob: return KindBlob;
    default: return KindNull;
    }
}

// The stored value of a cell as bytes: the engine's for text and blobs, the
// digits for numbers (a real in its shortest exact form).
QByteArray storedBytes(const mDatabase::Row &r, int column)
{
    char digits[32];
    switch (r.kind(column)) {
    case mDatabase::Row::Kind::Integer: {
        const auto end = std::to_chars(digits, digits + sizeof digits, r.value(column).toLongLong()).ptr;
        return QByteArray(digits, end - digits);
    }
    case mDatabase::Row::Kind::Real: {
        const auto end = std::to_chars(digits, digits + sizeof digits, r.value(column).toDouble()).ptr;
        return QByteArray(digits, end - digits);
    }
    case mDatabase::Row::Kind::Null: return {};
    default: return r.bytes(column).toByteArray();
    }
}

bool undeciphered(const QVariant &tag) { return tag.toULongLong() & kUndeciphered; }

// The kinds of search ("type") and the start-date parts ("flag" of a date search).
enum SearchType { SearchEntry = 0, SearchDate = 1, SearchCategory = 2 };
enum SearchDirection { FindAsk = 0, FindNext = 1, FindPrevious = 2 };

// The colour of a flagged row: none (0) while `flag` is off; `fallback` when
// either preference is missing or of another kind.
quint32 rowColour(const QString &flag, const QString &hue, quint32 fallback)
{
    const Dictionary *prefs = App()->prefs();
    if (!prefs) return fallback;
    const QVariant on = prefs->value(flag);
    const QVariant colour = prefs->value(hue);
    const bool isColour = colour.typeId() == QMetaType::QColor || colour.typeId() == qMetaTypeId<mColour>();
    if (on.typeId() != QMetaType::Bool || !isColour) return fallback;
    if (!on.toBool()) return 0;
    const QColor c = colour.value<QColor>();
    return c.isValid() ? (c.rgb() & 0xFFFFFF) : fallback;
}
} // namespace

rbc_listMain::rbc_listMain(QWidget *parent) : rbc_listData(parent)
{
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderPressed(column); });
}

mJournal::Cipher rbc_listMain::textCipher()
{
    return [](const QString &text, bool encrypt, QString &out) {
        bool ok = false;
        out = App()->encryptData(text, App()->userPwd(), encrypt, &ok);
        return ok;
    };
}

QString rbc_listMain::stopCell(bool event, const QString &edat)
{
    if (!event) return {};
    return mJournal::isOngoing(edat) ? kContinuing : edat;
}

QString rbc_listMain::query() const { return mJournal::listQuery(viewCondition(), orderClause()); }

QString rbc_listMain::dataPath() { return App()->path2Main(); }

void rbc_listMain::dataOpen()
{
    setColumnCount(ColCount);
    setHeadings({QString(), QString(), QString(), QStringLiteral("Log Entries"), QStringLiteral("Began"),
                 QStringLiteral("Ended"), QStringLiteral("Category"), QString()});
    // The last section stops stretching before columns are hidden: turned off
    // afterwards it gives the hidden columns their width back, which pushes
    // the shown ones out of view.
    header()->setStretchLastSection(false);
    for (const int c : {ColKey, ColPriv, ColEvnt, ColDunk}) setColumnHidden(c, true);
    setColumnAlignment(ColDesc, Qt::AlignLeft | Qt::AlignVCenter);
    for (const int c : {ColSdat, ColEdat, ColClas}) setColumnAlignment(c, Qt::AlignCenter);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    // The rows come sorted by the query alone; the header, clickable, shows
    // the direction of the last click. (Switching the view's sorting off
    // makes the header unclickable, so it goes first.)
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    pOrd.clear();
    pArg.reset();
    setMultipleSelection(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // "0%,0%,0%,60%,10%,10%,20%,0%" of the room the rows have; a date or a
    // category column never narrower than a whole date: the entries give way.
    const QStringList date{QStringLiteral("9999-99-99"), kContinuing};
    setColumnWidths({0, 0, 0, 60, 10, 10, 20, 0}, {{}, {}, {}, {}, date, date, date, {}}, ColDesc);
}

QString rbc_listMain::dataState() { return query() + QLatin1Char('/') + QString::number(App()->userID()); }

void rbc_listMain::dataUpdate(mDatabase &db)
{
    // The category cells, in the row's own form, made once.
    QHash<qint32, QByteArray> names;
    {
        const QHash<qint32, QString> texts = mJournal::categoryNames(db, App()->userID());
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) names.insert(it.key(), it.value().toUtf8());
    }
    const QByteArray noCategory = kNoCategory.toUtf8(), mark = kMark.toUtf8(), fail = kFail.toUtf8();
    std::unique_ptr<mCipher> cipher; // keyed once, when the first enciphered text comes
    QSet<qint32> failed;
    rbc_listModel::RowCells cells;
    QByteArray plain, scratch;
    m_aside.clear();
    m_partial.clear();
    char number[16];
    int count = 0;
    // The rows are read straight from the engine; a cell that is ASCII text
    // goes into the row as its bytes, any other through the same conversions
    // a QSqlQuery value would take.
    const bool read = db.read(query(), {App()->userID()}, [&](const mDatabase::Row &r) {
        ++count;
        const qint32 id = r.toInt(0);
        const bool event = r.toBool(2);
        quint64 tag = 0;
        // What a sort compares: the kind, and the stored value where the cell
        // doesn't hold it as it is (kept aside by key and slot).
        const auto keep = [&](int column, int cell, QByteArrayView shown) {
            const quint64 kind = kindOf(r.kind(column));
            const int slot = kSortSlot[cell];
            tag |= kind << (kKindShift + 3 * slot);
            if (kind == KindNull || (kind == KindInteger && cell != ColEdat && cell != ColClas)) return;
            if (kind == KindText && r.bytes(column) == shown) return;
            m_aside.insert(asideKey(id, slot), storedBytes(r, column));
            tag |= quint64(1) << (kAsideShift + slot);
        };
        cells.clear();
        const auto end = std::to_chars(number, number + sizeof number, id).ptr;
        cells.addUtf8(QByteArrayView(number, end - number));
        cells.addUtf8(r.toBool(1) ? mark : QByteArrayView());
        cells.addUtf8(event ? mark : QByteArrayView());
        bool undeciphered = false;
        // Each row is read as its own flag says it is stored.
        if (r.toBool(8)) {
            if (!cipher) cipher = std::make_unique<mCipher>(App()->userPwd());
            const QByteArrayView stored = r.ascii(3);
            bool done;
            if (!stored.isNull()) {
                done = cipher->decrypt(stored, plain);
                if (done) {
                    // Bytes that are no valid UTF-8 read as QString::fromUtf8 reads them.
                    bool ascii = true;
                    for (const char c : std::as_const(plain))
                        if (static_cast<unsigned char>(c) > 0x7F) {
                            ascii = false;
                            break;
                        }
                    if (ascii) cells.addUtf8(plain);
                    else cells.add(QString::fromUtf8(plain));
                }
            } else {
                QString text;
                done = cipher->decrypt(r.toText(3), text);
                if (done) cells.add(text);
            }
            if (!done) {
                cells.addUtf8(fail);
                undeciphered = true;
                failed.insert(id);
            }
            // It sorts as it reads.
            tag |= quint64(KindText) << (kKindShift + 3 * kSortSlot[ColDesc]);
        } else {
            const QByteArrayView text = r.ascii(3);
            const QByteArrayView bytes = !text.isNull() ? text : r.utf8(3, scratch);
            cells.addUtf8(bytes);
            keep(3, ColDesc, bytes);
        }
        const QByteArrayView start = r.ascii(4);
        const QByteArrayView began = !start.isNull() ? start : r.utf8(4, scratch);
        cells.addUtf8(began);
        keep(4, ColSdat, began);
        const QByteArray stop = stopCell(event, r.toText(5)).toUtf8();
        cells.addUtf8(stop);
        keep(5, ColEdat, stop);
        const qint32 clas = r.toInt(7);
        const auto name = names.constFind(clas);
        cells.addUtf8(name == names.cend() ? noCategory : *name);
        cells.addUtf8(r.toBool(6) ? mark : QByteArrayView());
        if (r.kind(7) == mDatabase::Row::Kind::Integer && r.value(7).toLongLong() == clas)
            tag |= quint32(clas) | quint64(KindInteger) << (kKindShift + 3 * kSortSlot[ColClas]);
        else
            keep(7, ColClas, {});
        if (undeciphered) tag |= kUndeciphered;
        rows()->appendRow(cells, QVariant::fromValue(tag));
        return true;
    });
    if (!read) {
        // A read that stops part-way is no end of the journal: the person is told
        // (once the list is shown) how many entries it shows.
        const QString told = mJournalRows::damaged(
            QStringLiteral("journal"), db,
            QStringLiteral("The list shows only the %1 entries read before the damage.").arg(count));
        QTimer::singleShot(0, this, [told] { App()->alertUser(1, mSchema::kErrorTitle, told); });
        // A search goes only through these rows: it says so each time.
        m_partial = mJournalRows::damaged(
            QStringLiteral("journal"), db,
            QStringLiteral("The search went only through the %1 entries read before the damage.").arg(count));
        return;
    }
    // One message for texts that newly failed; the same failures on the next
    // reload are not told again.
    const bool news = !(failed - m_undeciphered).isEmpty();
    m_undeciphered = failed;
    if (news) QTimer::singleShot(0, this, [] { mEncryption::reportFailure(); });
}

void rbc_listMain::dataPrint(rbc_prntMain &printer)
{
    rbc_prntMain *journal = &printer;
    // The journal is read whole before anything is drawn: one that can't be
    // read to its end prints nothing (the printer tells).
    journal->setFilter(viewCondition(), orderClause());
    if (!journal->loadMain(dbModel(), App()->userID())) return;
    const int sections = journal->includeUserBio();
    if (sections > 0) {
        journal->printBiod(sections, App()->userID());
        // The journal begins on a page of its own (after a page the bio data used).
        if (journal->pageUsed()) journal->nextPage();
    }
    journal->printMain(dbModel(), App()->userID());
}

void rbc_listMain::dataExport(rbc_xprtMain &writer)
{
    const qint32 sections = writer.includeUserBio();
    if (sections > 0) writer.exportBiod(sections, App()->userID());
    writer.setFilter(viewCondition(), orderClause());
    writer.exportMain(dbModel(), App()->userID());
}

quint32 rbc_listMain::coreRowColour(int column, int row)
{
    Q_UNUSED(column);
    if (row < 0 || row >= rowCount()) return 0;
    if (cell(row, ColPriv) == kMark) return rowColour(mPrefKeys::dprv, mPrefKeys::dhue, 0xFFCCCC);
    if (cell(row, ColDunk) == kMark) return rowColour(mPrefKeys::umrk, mPrefKeys::uhue, 0xFFCC66);
    return 0;
}

// ---- view and order --------------------------------------------------------------------

QString rbc_listMain::db_opsView() const
{
    int checked = kViewAll;
    for (int i = 0; i <= kViewAll; ++i) {
        const QAction *item = mi_view(i);
        if (item && item->isChecked()) {
            checked = i;
            break;
        }
    }
    return checked < kViewAll ? QStringLiteral(" and ") + kViewConditions[checked] : QString();
}

bool rbc_listMain::HeaderPressed(int column)
{
    const bool current = rowsCurrent();
    const QString name = orderColumn(column);
    if (name.isEmpty()) {
        pOrd.clear();
    } else {
        const bool descending =
            header()->sortIndicatorSection() == column && header()->sortIndicatorOrder() == Qt::DescendingOrder;
        pOrd = QStringLiteral(" order by ") + name + (descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    }
    // The rows in memory are put in the order the query would give them; the
    // file is read again only when they are not current or can't be ordered exactly.
    std::vector<int> order;
    if (current && sortOrder(column, !name.isEmpty() && pOrd.endsWith(QLatin1String(" desc")), order))
        reorderRows(order);
    else
        update();
    return true;
}

bool rbc_listMain::sortOrder(int column, bool descending, std::vector<int> &order) const
{
    const rbc_listModel *m = rows();
    const int n = m->rowCount();
    const int slot = column >= 0 && column < ColCount && !orderColumn(column).isEmpty() ? kSortSlot[column] : -1;
    struct Key {
        QByteArrayView text; // text and blobs
        qint64 integer = 0;
        double real = 0;
        qint32 id = 0;
        quint8 kind = KindNull;
    };
    std::vector<Key> keys(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row) {
        const QVariant tagged = m->tag(row);
        if (tagged.typeId() != QMetaType::ULongLong) return false;
        const quint64 tag = tagged.toULongLong();
        Key &k = keys[size_t(row)];
        const QByteArrayView id = m->cellUtf8(row, ColKey);
        if (std::from_chars(id.data(), id.data() + id.size(), k.id).ec != std::errc()) return false;
        if (slot < 0) continue;
        k.kind = quint8((tag >> (kKindShift + 3 * slot)) & 7);
        if (k.kind == KindNull) continue;
        QByteArrayView bytes;
        if (tag & (quint64(1) << (kAsideShift + slot))) {
            const auto aside = m_aside.constFind(asideKey(k.id, slot));
            if (aside == m_aside.cend()) return false;
            bytes = *aside;
        } else if (column == ColClas) {
            k.integer = qint32(quint32(tag));
            continue;
        } else {
            bytes = m->cellUtf8(row, column);
        }
        const char *end = bytes.data() + bytes.size();
        if (k.kind == KindInteger) {
            const auto parsed = std::from_chars(bytes.data(), end, k.integer);
            if (parsed.ec != std::errc() || parsed.ptr != end) return false;
        } else if (k.kind == KindReal) {
            const auto parsed = std::from_chars(bytes.data(), end, k.real);
            if (parsed.ec != std::errc() || parsed.ptr != end) return false;
        } else {
            k.text = bytes;
        }
    }
    // The engine's classes: null, numbers (integers and reals by value), text, blobs.
    const auto rank = [](quint8 kind) { return kind == KindReal ? int(KindInteger) : int(kind); };
    order.resize(size_t(n));
    std::iota(order.begin(), order.end(), 0);
    // Equal values keep the order of the keys, in either direction (as the query gives them).
    std::sort(order.begin(), order.end(), [&keys, &rank, descending](int a, int b) {
        const Key &x = keys[size_t(a)], &y = keys[size_t(b)];
        int c = 0;
        if (rank(x.kind) != rank(y.kind)) {
            c = rank(x.kind) < rank(y.kind) ? -1 : 1;
        } else if (x.kind == KindInteger && y.kind == KindInteger) {
            c = x.integer < y.integer ? -1 : x.integer > y.integer ? 1 : 0;
        } else if (rank(x.kind) == KindInteger) {
            const long double u = x.kind == KindInteger ? (long double)x.integer : (long double)x.real;
            const long double v = y.kind == KindInteger ? (long double)y.integer : (long double)y.real;
            c = u < v ? -1 : u > v ? 1 : 0;
        } else if (x.kind != KindNull) {
            c = x.text.compare(y.text);
        }
        if (descending) c = -c;
        return c != 0 ? c < 0 : x.id < y.id;
    });
    return true;
}

// ---- search and go to ----------------------------------------------------------------------

void rbc_listMain::search(int direction)
{
    if (direction == FindAsk) {
        wind_srchMain dialog(window());
        dialog.setSearch(pArg);
        dialogShell::runWithin(&dialog, window());
        pArg = dialog.arguments();
        direction = FindNext;
    }
    if (hasSearch()) db_opsSrch(direction, *pArg);
}

void rbc_listMain::db_opsSrch(int direction, const Dictionary &args)
{
    const int n = rowCount();
    if (n == 0) return;
    const bool backwards = direction == FindPrevious;
    // From the selected row on, around to it; with no row selected, every row
    // from the first (or, backwards, the last). Each row is tried once.
    const int start = listIndex();
    const int type = args.integer(QStringLiteral("type"));
    const int flag = args.integer(QStringLiteral("flag"));
    const QString value = args.text(QStringLiteral("valu")).toLower();
    int row = start < 0 ? (backwards ? n : -1) : start;
    for (int tried = 0; tried < n; ++tried) {
        if (backwards) row = row - 1 < 0 ? n - 1 : row - 1;
        else row = row + 1 > n - 1 ? 0 : row + 1;
        if (db_opsTest(row, type, flag, value)) {
            selectRow(row);
            break;
        }
    }
    // Nothing matched: the selection stays as it was. Rows a damaged journal
    // file kept from the list are no rows without a match: that is told.
    if (!m_partial.isEmpty()) App()->alertUser(1, mSchema::kErrorTitle, m_partial);
}

bool rbc_listMain::db_opsTest(int row, int type, int flag, const QString &value) const
{
    switch (type) {
    case SearchEntry: {
        const QString text = cell(row, ColDesc).toLower();
        switch (flag) {
        case 0: return text.startsWith(value);
        case 1: return text.endsWith(value);
        case 2: return text.contains(value);
        case 3: return !text.contains(value);
        default: return false;
        }
    }
    case SearchDate: {
        // Field flag + 1 of the date (1 year, 2 month, 3 day), compared as numbers.
        const QStringList parts = cell(row, ColSdat).split(QLatin1Char('-'));
        if (flag < 0 || flag > 2 || flag >= parts.size()) return false;
        return wind_goto::leadingDigits(parts[flag]) == wind_goto::leadingDigits(value);
    }
    case SearchCategory: {
        const QString name = cell(row, ColClas).toLower();
        switch (flag) {
        case 0: return name == value;
        case 1: return name != value;
        default: return false;
        }
    }
    default: return false;
    }
}

void rbc_listMain::jumpTo()
{
    const int n = rowCount();
    wind_goto dialog(window());
    dialog.setRow(listIndex());
    dialogShell::runWithin(&dialog, window());
    const qint32 line = dialog.targetRow();
    if (line == wind_goto::kNoLine || n == 0) return; // Cancel keeps the selection
    selectRow(qBound(0, line - 1, n - 1));
}

void rbc_listMain::selectRow(int row)
{
    setListIndex(row);
    scrollTo(model()->index(row, ColDesc));
}

// ---- delete ---------------------------------------------------------------------------

void rbc_listMain::dataDelete(mDatabase &db, qint32 key) { db_deleRows(db, key, true); }

bool rbc_listMain::deleteEntry(qint32 key, bool entry)
{
    mDatabase *db = dbModel();
    if (!db || !db->connect()) {
        App()->alertUser(1, mSchema::kErrorTitle, fill(kDeleteFailed, QStringLiteral("%TBL%"), mSchema::kMain));
        return false;
    }
    const bool done = db_deleRows(*db, key, entry);
    db->close();
    return done;
}

bool rbc_listMain::db_deleRows(mDatabase &db, qint32 key, bool entry)
{
    mJournal::DeleteFailure why;
    if (mJournal::removeEntry(db, App()->session(), key, entry, why)) return true;
    if (why == mJournal::DeleteFailure::NotesClosed)
        App()->alertUser(1, mSchema::kErrorTitle, fill(kNotesClosed, QStringLiteral("%DBF%"), mSchema::kNotesFile));
    else
        App()->alertUser(1, mSchema::kErrorTitle,
                         db.withCause(fill(kDeleteFailed, QStringLiteral("%TBL%"), entry ? mSchema::kMain : mSchema::kImmu)));
    return false;
}

// ---- drag -----------------------------------------------------------------------------

bool rbc_listMain::rowUndeciphered(int row) const { return undeciphered(rowTag(row)); }

bool rbc_listMain::DragRow(QMimeData *drag, int row)
{
    Q_UNUSED(row); // the first selected row goes, wherever the drag started
    const int at = listIndex();
    if (!drag || at < 0) return false;
    // A text that could not be deciphered never travels into the editor.
    if (rowUndeciphered(at)) return false;
    for (qsizetype i = 0; i < kDragTypes.size(); ++i) drag->setData(kDragTypes[i], cell(at, kDragCells[i]).toUtf8());
    return true;
}

void rbc_listMain::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    auto *data = new QMimeData;
    if (!DragRow(data, currentIndex().row())) {
        delete data;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}
