#include "rbc_listMain.h"
#include "journal/mainRowTag.h"
#include "journal/wind_main.h"

#include "core/kvJL_logn.h"
#include "store/mDataFolder.h"
#include "store/mDatabase.h"
#include "store/mJournalRows.h"
#include "store/mEngineOrder.h"
#include "store/mJournal.h"
#include "store/mPrefKeys.h"
#include "controls/rbc_listModel.h"
#include "core/mCipherAlert.h"
#include "core/mDialog.h"
#include "store/mColour.h"
#include "store/mRecordKey.h"
#include "store/mSchema.h"
#include "dialogs/dialogShell.h"
#include "dialogs/wind_goto.h"
#include "records/rbc_popmClass.h"
#include "export/rbc_xprtMain.h"
#include "print/rbc_prntMain.h"

#include <QAction>
#include <QColor>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

using mRecordKey::fill;
using namespace mEngineOrder;
using namespace mainRowTag;

const QString rbc_listMain::kMark = QStringLiteral("*");
const QString rbc_listMain::kNoCategory = QStringLiteral("----");
const QString rbc_listMain::kUnreadCategory = QStringLiteral("(not read)");
const QString &rbc_listMain::kContinuing = mJournal::kContinuing;
const QStringList rbc_listMain::kDragTypes{QStringLiteral("id"),   QStringLiteral("clas"), QStringLiteral("dunk"),
                                           QStringLiteral("desc"), QStringLiteral("evnt"), QStringLiteral("priv"),
                                           QStringLiteral("sdat"), QStringLiteral("edat")};
const QList<int> rbc_listMain::kDragCells{ColKey, ColClas, ColDunk, ColDesc, ColEvnt, ColPriv, ColSdat, ColEdat};
const QString rbc_listMain::kDragClassKey = QStringLiteral("clid");
const QString rbc_listMain::kDragJournal = QStringLiteral("jrnl");

namespace {
const QString kNotesClosed = QStringLiteral("The entry was not deleted: the notes file %DBF% cannot be opened.");
const QString kEntryNotFound =
    QStringLiteral("The entry could not be found in the journal file %DBF%. Nothing was deleted.");
const QString kNothingDeleted = QStringLiteral("Nothing was deleted.");
const QString kNotesClosedAdd =
    QStringLiteral("The entry was not saved: the notes file %DBF%, which holds its note, cannot be opened.");
const QString kNothingSaved = QStringLiteral("Nothing was saved: the entry and what was filed for it are as they were.");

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
    return event ? mJournal::stopShown(event, edat, [&] { return edat; }) : QString();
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
    m_enciphered = false;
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

void rbc_listMain::dataLoaded(const QVariant &result)
{
    const QVariantMap outcome = result.toMap();
    m_enciphered = m_enciphered || outcome.value(QStringLiteral("enciphered")).toBool();
    if (!m_updating) sortAsRead();
    const QString damage = outcome.value(QStringLiteral("damage")).toString();
    m_partial = outcome.value(QStringLiteral("partial")).toString();
    // Category names that could not be read are told (their cells say so).
    const QString categories = outcome.value(QStringLiteral("categories")).toString();
    // Once in a step, whichever of the lists and pop-ups that read them met it first.
    if (!categories.isEmpty() && rbc_popmClass::untold(categories))
        QTimer::singleShot(0, this, [categories] { App()->alertUser(1, mSchema::kErrorTitle, categories); });
    if (!damage.isEmpty()) {
        if (!m_damageToldByStep)
            QTimer::singleShot(0, this, [damage] { App()->alertUser(1, mSchema::kErrorTitle, damage); });
        return;
    }
    // One message for texts that newly failed; the same failures on the next
    // reload are not told again.
    const QList<qint32> keys = outcome.value(QStringLiteral("failed")).value<QList<qint32>>();
    const QSet<qint32> failed(keys.cbegin(), keys.cend());
    // Texts the enciphering step just told as left enciphered are not told again.
    const bool news = !(failed - m_undeciphered - mEncryption::undecipheredTold()).isEmpty();
    m_undeciphered = failed;
    if (news) QTimer::singleShot(0, this, [] { mEncryption::reportFailure(); });
}

bool rbc_listMain::readAfresh()
{
    if (!rbc_listData::readAfresh()) return false;
    if (auto *w = qobject_cast<wind_main *>(window())) w->readEntryAfresh();
    return true;
}

void rbc_listMain::update()
{
    // Enciphered texts in an earlier reload, or an account that enciphers now:
    // an order by the texts waits for every row, so the rows show at once in
    // the order they read in.
    m_enciphered = m_enciphered || App()->userEncrypt();
    m_updating = true;
    rbc_listData::update();
    if (m_enciphered && sortsByText()) completeRows();
    m_updating = false;
    if (!rowsPending()) sortAsRead();
}

bool rbc_listMain::sortsByText() const { return pOrd.startsWith(QLatin1String(" order by desc ")); }

void rbc_listMain::sortAsRead()
{
    if (!m_enciphered || !sortsByText()) return;
    std::vector<int> order;
    if (sortOrder(ColDesc, pOrd.endsWith(QLatin1String(" desc")), order)) reorderRows(order);
}

bool rbc_listMain::printReady(rbc_prntMain &printer)
{
    // The journal is read whole before the print dialog: one that can't be
    // read to its end, or holds nothing to print, prints nothing (the printer tells).
    printer.setFilter(viewCondition(), orderClause());
    return printer.prepare(dbModel(), App()->userID());
}

void rbc_listMain::dataPrint(rbc_prntMain &printer)
{
    const int sections = printer.includeUserBio();
    if (sections > 0) {
        printer.printBiod(sections, App()->userID());
        // The journal begins on a page of its own (after a page the bio data
        // used); no page is begun for a journal with nothing to print.
        if (printer.pageUsed() && printer.hasEntries()) printer.nextPage();
    }
    printer.printMain(dbModel(), App()->userID());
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
    // Rows still arriving are sorted as they come (enciphered texts as they
    // read), unless a row is selected: the position kept is one of the whole list.
    const bool arriving = rowsPending() && !hasSelections();
    if (!arriving) completeRows();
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
    const bool descending = !name.isEmpty() && pOrd.endsWith(QLatin1String(" desc"));
    if (!current || !sortOrder(column, descending, order)) update();
    else if (arriving)
        reorderArriving(order, [this, column, descending](std::vector<int> &all) {
            return sortOrder(column, descending, all);
        });
    else reorderRows(order);
    return true;
}

int rbc_listMain::s_sortParts = 0;

namespace {
// Fewer rows or values than this are read and sorted in one part.
constexpr size_t kSplitFrom = 50000;
} // namespace

void rbc_listMain::setSortParts(int parts) { s_sortParts = qBound(0, parts, 64); }

bool rbc_listMain::sortOrder(int column, bool descending, std::vector<int> &order) const
{
    const rbc_listModel *m = rows();
    const int n = m->rowCount();
    const int slot = column >= 0 && column < ColCount && !orderColumn(column).isEmpty() ? kSortSlot[column] : -1;
    // Many rows are read and sorted on several threads (each its share).
    int parts = s_sortParts;
    if (parts == 0) parts = size_t(n) < kSplitFrom ? 1 : qBound(2, int(std::thread::hardware_concurrency()), 4);
    parts = qBound(1, parts, qMax(1, n));
    // Each row's value, read once: its class of the engine's (null, number,
    // text, blob), its key and what it sorts by. (Items and the spare room
    // stay unset until written: nothing is cleared in vain.)
    enum Class : quint8 { ClassNull, ClassNumber, ClassText, ClassBlob, Classes };
    const size_t rowCount = size_t(n);
    std::unique_ptr<SortItem[]> items(new SortItem[rowCount]), spare(new SortItem[rowCount]);
    std::unique_ptr<quint8[]> classOf(new quint8[rowCount]);
    std::vector<size_t> counts(size_t(parts) * Classes, 0);
    std::vector<char> readable(size_t(parts), 1);
    // The rows as they are stored, nearest to each other in memory.
    const std::vector<int> shown = m->shownRows();
    inParallel(parts, [&](int s) {
        const auto [from, to] = span(rowCount, parts, s);
        for (size_t row = from; row < to; ++row) {
            const rbc_listModel::Row &r = m->storedRow(int(row));
            bool known = false;
            const quint64 tag = tagBits(r.tag, &known);
            if (!known) {
                readable[size_t(s)] = 0;
                return;
            }
            SortItem &item = items[row];
            item = {{0, 0}, nullptr, 0, qint32(shown[row]), 0, 0};
            const QByteArrayView key = rbc_listModel::cellOf(r, ColKey);
            if (std::from_chars(key.data(), key.data() + key.size(), item.id).ec != std::errc()) {
                readable[size_t(s)] = 0;
                return;
            }
            const quint8 kind = slot < 0 ? quint8(KindNull) : quint8((tag >> (kKindShift + 3 * slot)) & 7);
            const quint8 c = kind == KindNull                            ? ClassNull
                             : kind == KindInteger || kind == KindReal ? ClassNumber
                             : kind == KindText                          ? ClassText
                                                                         : ClassBlob;
            classOf[row] = c;
            ++counts[size_t(s) * Classes + c];
            if (kind == KindNull) continue;
            QByteArrayView bytes;
            if (tag & (quint64(1) << (kAsideShift + slot))) {
                if (!tagAside(r.tag, slot, bytes)) {
                    readable[size_t(s)] = 0;
                    return;
                }
            } else if (column == ColClas) {
                item.key[0] = quint64(qint64(tagCategory(tag)));
                continue;
            } else {
                bytes = rbc_listModel::cellOf(r, column);
            }
            const char *end = bytes.data() + bytes.size();
            if (kind == KindInteger) {
                qint64 value = 0;
                const auto parsed = std::from_chars(bytes.data(), end, value);
                if (parsed.ec != std::errc() || parsed.ptr != end) {
                    readable[size_t(s)] = 0;
                    return;
                }
                item.key[0] = quint64(value);
            } else if (kind == KindReal) {
                double value = 0;
                const auto parsed = std::from_chars(bytes.data(), end, value);
                if (parsed.ec != std::errc() || parsed.ptr != end) {
                    readable[size_t(s)] = 0;
                    return;
                }
                item.key[0] = std::bit_cast<quint64>(value);
                item.tail = 1;
            } else {
                item.data = bytes.data();
                item.size = qint32(bytes.size());
                textKey(item, 0);
            }
        }
    });
    if (std::find(readable.begin(), readable.end(), 0) != readable.end()) return false;
    // The engine's classes, each apart (into the spare room): null, numbers
    // (integers and reals by value), text, blobs; each sorted by its order.
    const std::vector<size_t> bounds = scatter(items.get(), spare.get(), rowCount, classOf.get(), Classes, parts, counts);
    classOf.reset();
    const auto partsOf = [&](size_t size) { return s_sortParts > 0 ? s_sortParts : size < kSplitFrom ? 1 : parts; };
    const SortItem *sorted[Classes];
    for (int c = 0; c < Classes; ++c) {
        SortItem *first = spare.get() + bounds[size_t(c)], *room = items.get() + bounds[size_t(c)];
        const size_t size = bounds[size_t(c) + 1] - bounds[size_t(c)];
        if (c == ClassNull) {
            const auto byKey = [](const SortItem &a, const SortItem &b) { return a.id < b.id; };
            sorted[c] = sortInParts(first, room, size, partsOf(size), byKey,
                                    [&](SortItem *a, SortItem *b) { std::sort(a, b, byKey); });
        } else if (c == ClassNumber) {
            const auto byNumber = [descending](const SortItem &a, const SortItem &b) {
                return numberBefore(a, b, descending);
            };
            sorted[c] = sortInParts(first, room, size, partsOf(size), byNumber,
                                    [&](SortItem *a, SortItem *b) { std::sort(a, b, byNumber); });
        } else {
            const auto byText = [descending](const SortItem &a, const SortItem &b) {
                return textBefore(a, b, descending);
            };
            sorted[c] = sortInParts(first, room, size, partsOf(size), byText,
                                    [descending](SortItem *a, SortItem *b) { sortTexts(a, b, descending); });
        }
    }
    // Equal values keep the order of the keys, in either direction (as the query gives them).
    order.clear();
    order.reserve(rowCount);
    for (int i = 0; i < Classes; ++i) {
        const int c = descending ? Classes - 1 - i : i;
        const size_t size = bounds[size_t(c) + 1] - bounds[size_t(c)];
        for (size_t k = 0; k < size; ++k) order.push_back(sorted[c][k].row);
    }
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

QString rbc_listMain::searchedOnly(const mDatabase &db, int count, const QString &which)
{
    return mJournalRows::damaged(QStringLiteral("journal"), db,
                                 QStringLiteral("The search went only through the %1 entries %2.").arg(count).arg(which));
}

void rbc_listMain::db_opsSrch(int direction, const Dictionary &args)
{
    completeRows();
    // The rows searched were read from the journal file: damage since (it hides an entry from a plain read) is
    // found before "No entry found" is told, and the rows are read again; the search tells it, once.
    readAgainOverDamage(true);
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
            // Rows a damaged journal file kept from the list were not searched: that is told.
            if (!m_partial.isEmpty()) App()->alertUser(1, mSchema::kErrorTitle, m_partial);
            return;
        }
    }
    // Nothing matched: the selection stays as it was, and the person hears and
    // reads that the search ran (and, over a damaged journal, what it went through).
    mDialog::beep();
    const QString what = wind_srchMain::describe(args);
    mDialog::show(window(), m_partial.isEmpty() ? mDialog::Icon::Note : mDialog::Icon::Stop, QStringLiteral("Find"),
                  what.isEmpty() ? QStringLiteral("No entry found.") : QStringLiteral("No entry found %1.").arg(what),
                  m_partial);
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

bool rbc_listMain::readAgainOverDamage(bool quiet)
{
    if (!m_partial.isEmpty()) return false; // read part-way, told: the rows are what the file gave
    {
        mDatabase db(dataPath());
        if (!db.connect() || db.checkWhole() || !db.damaged()) return false;
    }
    m_damageToldByStep = quiet;
    update();
    completeRows();
    m_damageToldByStep = false;
    return true;
}

void rbc_listMain::jumpTo()
{
    completeRows();
    readAgainOverDamage(false);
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

// ---- add ------------------------------------------------------------------------------

bool rbc_listMain::add() { return addEntry({}); }

bool rbc_listMain::addEntry(const mJournal::Filed &filed)
{
    completeRows();
    mDatabase *db = dbModel();
    if (!db) return false;
    const QSqlRecord rec = newRecord();
    if (rec.isEmpty()) return false;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < rec.count(); ++i) {
        columns << rec.fieldName(i);
        values << rec.value(i);
    }
    const qint32 key = rec.value(QStringLiteral("id")).toInt();
    mJournal::AddFailure why = mJournal::AddFailure::Journal;
    const bool stored = db->connect() && dataCheck(*db) && mJournal::addEntry(*db, App()->session(), key, columns, values, filed, why);
    db->close();
    if (stored) return true;
    // Nothing was stored: the entry stays in the editor, and what was filed for it where it was.
    readAfresh();
    const bool alone = filed.note == 0 && filed.immunisation == 0;
    if (why == mJournal::AddFailure::NotesClosed)
        App()->alertUser(1, mSchema::kErrorTitle, fill(kNotesClosedAdd, QStringLiteral("%DBF%"), mSchema::kNotesFile));
    else if (alone)
        alertFailure(mSchema::kAddFailed, mSchema::kMain);
    else
        App()->alertUser(1, mSchema::kErrorTitle,
                         mSchema::failedIn(why == mJournal::AddFailure::Notes ? mSchema::kUpdateFailed : mSchema::kAddFailed,
                                           why == mJournal::AddFailure::Notes ? mSchema::kNote : mSchema::kMain, db)
                             + QLatin1Char(' ') + kNothingSaved);
    return false;
}

bool rbc_listMain::dataFreeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key)
{
    if (table != mSchema::kMain) return rbc_listData::dataFreeKey(db, table, start, key);
    return mJournal::freeKey(db, App()->session().files.notes, start, key, m_heldKeys);
}

// ---- delete ---------------------------------------------------------------------------

void rbc_listMain::dataDelete(mDatabase &db, qint32 key) { db_deleRows(db, key, true); }

bool rbc_listMain::deleteEntry(qint32 key, bool entry)
{
    completeRows();
    mDatabase *db = dbModel();
    if (!db || !db->connect()) {
        alertFailure(mSchema::kDeleteFailed, mSchema::kMain, nullptr, kNothingDeleted);
        return false;
    }
    const bool done = db_deleRows(*db, key, entry);
    db->close();
    return done;
}

bool rbc_listMain::deleteSelected()
{
    completeRows();
    // The entry asked about is the one deleted, and none when a file someone else changed was taken while the
    // question was open (a refresh then told it, and the list reads it afresh).
    const qint32 key = getKey();
    const int taken = mDatabase::changesTaken();
    if (!dbModel() || !dataConfirm(1)) return false;
    if (mDatabase::changesTaken() != taken) {
        readAfresh();
        return false;
    }
    if (!deleteEntry(key, true)) return false;
    update();
    return true;
}

QString rbc_listMain::selectedDescription() const
{
    const int row = listIndex();
    if (row < 0) return {};
    QString text = cell(row, ColDesc).simplified();
    constexpr qsizetype kShown = 80;
    if (text.size() > kShown) text = text.left(kShown - 1) + QChar(0x2026);
    return text;
}

QString rbc_listMain::selectedStart() const
{
    const int row = listIndex();
    return row < 0 ? QString() : cell(row, ColSdat);
}

bool rbc_listMain::db_deleRows(mDatabase &db, qint32 key, bool entry)
{
    mJournal::DeleteFailure why;
    if (mJournal::removeEntry(db, App()->session(), key, entry, why)) return true;
    // Told by its cause (removed, damaged, changed by someone else), and like every refused delete; the message is
    // made before the list reads a changed journal afresh on this connection.
    const QString cause = db.cause();
    QString told;
    if (why == mJournal::DeleteFailure::NotesClosed && cause.isEmpty())
        told = fill(kNotesClosed, QStringLiteral("%DBF%"), mSchema::kNotesFile);
    else if (why == mJournal::DeleteFailure::NotesClosed)
        told = mSchema::failedIn(mSchema::kDeleteFailed, mSchema::kNote, cause);
    else if (why == mJournal::DeleteFailure::NoRow)
        told = fill(kEntryNotFound, QStringLiteral("%DBF%"), mSchema::kJournalFile);
    else
        // The cause names the file that refused it (a damaged one first), and nothing went.
        told = mSchema::failedIn(mSchema::kDeleteFailed, entry ? mSchema::kMain : mSchema::kImmu, cause);
    if (!told.endsWith(kNothingDeleted)) told += QLatin1Char(' ') + kNothingDeleted;
    readAfresh();
    App()->alertUser(1, mSchema::kErrorTitle, told);
    return false;
}

// ---- drag -----------------------------------------------------------------------------

bool rbc_listMain::rowUndeciphered(int row) const { return undeciphered(rowTag(row)); }

qint32 rbc_listMain::rowCategory(int row) const { return tagCategory(tagBits(rowTag(row))); }

bool rbc_listMain::DragRow(QMimeData *drag, int row)
{
    Q_UNUSED(row); // the first selected row goes, wherever the drag started
    const int at = listIndex();
    if (!drag || at < 0) return false;
    // A text that could not be deciphered never travels into the editor.
    if (rowUndeciphered(at)) return false;
    for (qsizetype i = 0; i < kDragTypes.size(); ++i) drag->setData(kDragTypes[i], cell(at, kDragCells[i]).toUtf8());
    // The category by its key too: names may repeat.
    drag->setData(kDragClassKey, QByteArray::number(rowCategory(at)));
    drag->setData(kDragJournal, journalOfDrag());
    return true;
}

QByteArray rbc_listMain::journalOfDrag()
{
    // The same file however the folder was named (links, "..").
    return mDataFolder::canonicalPath(App()->path2Main()).toUtf8() + '\n' + QByteArray::number(App()->userID());
}

bool rbc_listMain::dragFromThisJournal(const QMimeData *drag)
{
    return drag && drag->hasFormat(kDragJournal) && drag->data(kDragJournal) == journalOfDrag();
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
