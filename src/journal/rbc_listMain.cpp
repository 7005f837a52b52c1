#include "rbc_listMain.h"
#include "journal/mainRowTag.h"
#include "store/mJournalRows.h"

#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mEngineOrder.h"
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
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

using mRecordKey::fill;
using namespace mEngineOrder;
using namespace mainRowTag;

const QString rbc_listMain::kMark = QStringLiteral("*");
const QString rbc_listMain::kNoCategory = QStringLiteral("----");
const QString rbc_listMain::kContinuing = QStringLiteral("Continuing");
const QStringList rbc_listMain::kDragTypes{QStringLiteral("id"),   QStringLiteral("clas"), QStringLiteral("dunk"),
                                           QStringLiteral("desc"), QStringLiteral("evnt"), QStringLiteral("priv"),
                                           QStringLiteral("sdat"), QStringLiteral("edat")};
const QList<int> rbc_listMain::kDragCells{ColKey, ColClas, ColDunk, ColDesc, ColEvnt, ColPriv, ColSdat, ColEdat};
const QString rbc_listMain::kDragClassKey = QStringLiteral("clid");

namespace {
const QString kNotesClosed = QStringLiteral("The entry was not deleted: the notes file %DBF% cannot be opened.");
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

namespace {
// A span of fewer keys than this is read in one part.
constexpr qint64 kReadSplitFrom = 20000;
// The rows handed on before the helpers start (a screen and more).
constexpr int kPartsStartAfter = 400;
// The most rows a part read by a helper makes room for before it reads.
constexpr qint64 kPartRoom = 1 << 18;
// The most threads a reading in parts uses (its own and its helpers), and
// the parts it cuts the keys into for each.
constexpr int kReadThreads = 8;
constexpr int kPartsPerThread = 8;

// Turns rows of the list's query into list rows: the cells as shown, the tag
// of what a sort compares. One per reading thread.
struct RowMaker {
    RowMaker(const QHash<qint32, QByteArray> &categories, const QByteArray &cipherKey)
        : names(categories), key(cipherKey)
    {}
    const QHash<qint32, QByteArray> &names;
    QByteArray key;
    QByteArray noCategory = rbc_listMain::kNoCategory.toUtf8(), mark = rbc_listMain::kMark.toUtf8(),
               fail = kFail.toUtf8();
    std::unique_ptr<mCipher> cipher; // keyed once, when the first enciphered text comes
    QList<qint32> failed;
    rbc_listModel::RowCells cells;
    QByteArray plain, scratch, aside;
    char number[16];
    bool enciphered = false;

    // The rows are read straight from the engine; a cell that is ASCII text
    // goes into the row as its bytes, any other through the same conversions
    // a QSqlQuery value would take.
    rbc_listModel::Row make(const mDatabase::Row &r)
    {
        const qint32 id = r.toInt(0);
        const bool event = r.toBool(2);
        quint64 tag = 0;
        aside.clear();
        // What a sort compares: the kind, and the stored value where the cell
        // doesn't hold it as it is (kept aside in the tag).
        const auto keep = [&](int column, int cell, QByteArrayView shown) {
            const quint64 kind = kindOf(r.kind(column));
            const int slot = kSortSlot[cell];
            tag |= kind << (kKindShift + 3 * slot);
            if (kind == KindNull || (kind == KindInteger && cell != rbc_listMain::ColEdat && cell != rbc_listMain::ColClas))
                return;
            if (kind == KindText && r.bytes(column) == shown) return;
            const QByteArray stored = storedBytes(r, column);
            const qint32 size = qint32(stored.size());
            aside.append(reinterpret_cast<const char *>(&size), sizeof size).append(stored);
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
            if (!cipher) cipher = std::make_unique<mCipher>(key);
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
                failed.append(id);
            }
            // It sorts as it reads.
            tag |= quint64(KindText) << (kKindShift + 3 * kSortSlot[rbc_listMain::ColDesc]);
            enciphered = true;
        } else {
            const QByteArrayView text = r.ascii(3);
            const QByteArrayView bytes = !text.isNull() ? text : r.utf8(3, scratch);
            cells.addUtf8(bytes);
            keep(3, rbc_listMain::ColDesc, bytes);
        }
        const QByteArrayView start = r.ascii(4);
        const QByteArrayView began = !start.isNull() ? start : r.utf8(4, scratch);
        cells.addUtf8(began);
        keep(4, rbc_listMain::ColSdat, began);
        const QByteArray stop = rbc_listMain::stopCell(event, r.toText(5)).toUtf8();
        cells.addUtf8(stop);
        keep(5, rbc_listMain::ColEdat, stop);
        const qint32 clas = r.toInt(7);
        const auto name = names.constFind(clas);
        cells.addUtf8(name == names.cend() ? noCategory : *name);
        cells.addUtf8(r.toBool(6) ? mark : QByteArrayView());
        // The key whose name the cell shows, for the drag (and a sort where it is the stored value).
        tag |= quint32(clas);
        if (r.kind(7) == mDatabase::Row::Kind::Integer && r.value(7).toLongLong() == clas)
            tag |= quint64(KindInteger) << (kKindShift + 3 * kSortSlot[rbc_listMain::ColClas]);
        else keep(7, rbc_listMain::ColClas, {});
        if (undeciphered) tag |= kUndeciphered;
        QVariant tagged;
        if (aside.isEmpty()) {
            tagged = QVariant::fromValue(tag);
        } else {
            QByteArray bytes(reinterpret_cast<const char *>(&tag), sizeof tag);
            tagged = QVariant(bytes.append(aside));
        }
        return rbc_listModel::packed(cells, tagged);
    }
};

// A part of a reading in parts: keys [first, last] of the list's query, read
// by a helper into `rows` and kept until handed on in its turn, or read and
// handed on by the reading's own thread.
struct PartRead {
    std::vector<rbc_listModel::Row> rows;
    QList<qint32> failed;
    bool enciphered = false;
    bool read = false;
    bool done = false;                 // read by a helper: rows, failed, read and db are set
    const mDatabase *db = nullptr;     // the helper's connection, when the read failed
};

// A helper of a reading in parts: its own thread and connection; it takes
// parts nobody has taken until none is left: the first of them once the first
// screen of rows is on its way, the last before. (The reading's own thread
// reads the first parts: what it reads is handed on as it comes.)
struct PartHelper {
    PartHelper(const QHash<qint32, QByteArray> &names, const QByteArray &key, const QString &path)
        : maker(names, key), db(path)
    {}
    RowMaker maker;
    mDatabase db; // closed by its thread; what failed stays told
    std::thread thread;
};
} // namespace

int rbc_listMain::s_readParts = 0;

void rbc_listMain::setReadParts(int parts) { s_readParts = qBound(0, parts, 64); }

rbc_listData::Reader rbc_listMain::dataReader(mDatabase &db)
{
    // The category cells, in the row's own form, made once.
    QHash<qint32, QByteArray> names;
    {
        const QHash<qint32, QString> texts = mJournal::categoryNames(db, App()->userID());
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) names.insert(it.key(), it.value().toUtf8());
    }
    // Rows read in the order of their keys (no order clause) may be read in
    // parts, spans of keys taken in turn by helpers on threads of their own and
    // handed on part by part: the same rows in the same order, sooner. A large
    // journal's keys are cut into many parts, so that an account whose entries
    // lie among few of the file's keys still has them read side by side; a
    // small one is read in one.
    int parts = 1, helpers = 0;
    qint64 low = 0, high = -1;
    if (orderClause().isEmpty() && mJournal::keySpan(db, low, high)) {
        const qint64 span = high - low + 1;
        const int threads = qBound(1, int(std::thread::hardware_concurrency()), kReadThreads);
        parts = s_readParts > 0 ? s_readParts : span < qint64(kReadSplitFrom) ? 1 : threads * kPartsPerThread;
        parts = int(qMin<qint64>(parts, span));
        helpers = parts > 1 ? qMax(1, threads - 2) : 0;
    }
    // All the reading threads need, as values: they touch nothing else.
    return [names, sql = query(), partSql = mJournal::listPartQuery(viewCondition()), owner = App()->userID(),
            key = App()->userPwd(), parts, helpers, low, high](mDatabase &file, RowFeed &feed) {
        const QString path = file.path();
        // Part p's keys: [first, last] of the span, evenly.
        const auto bounds = [&](int p) {
            const qint64 span = high - low + 1;
            return std::pair<qint64, qint64>{low + span * p / parts, low + span * (p + 1) / parts - 1};
        };
        std::vector<PartRead> partList(size_t(qMax(parts, 1)));
        int front = 0, back = parts;     // the parts nobody has taken (under `lock`)
        std::atomic<bool> screen{false}; // the first screen of rows is on its way
        std::atomic<int> stopAt{parts};  // the first part that stopped part-way
        std::atomic<bool> giveUp{false}; // no part is wanted any more
        std::mutex lock;
        std::condition_variable partDone;
        std::vector<std::unique_ptr<PartHelper>> team;
        // The helpers start once the first screen of rows is on its way (the
        // person waits for that screen, and one reading alone brings it
        // sooner), or once this thread has read an eighth of the keys without
        // filling it (the account's entries lie further on).
        const auto startHelpers = [&] {
            if (!team.empty()) return;
            for (int h = 0; h < qMin(helpers, parts - 1); ++h) {
                auto helper = std::make_unique<PartHelper>(names, key, path);
                PartHelper *at = helper.get();
                try {
                    at->thread = std::thread([at, &partList, &front, &back, &screen, &stopAt, &giveUp, &lock,
                                              &partDone, &bounds, partSql, owner] {
                        if (!at->db.connect()) return; // the others read its parts
                        for (;;) {
                            int p;
                            {
                                std::lock_guard<std::mutex> hold(lock);
                                if (giveUp.load() || back <= front) break;
                                p = screen.load() ? front++ : --back;
                            }
                            PartRead &part = partList[size_t(p)];
                            bool read = true;
                            // Parts after one that stopped part-way are not read:
                            // the reading ends there, as one reading would.
                            if (p < stopAt.load()) {
                                const auto [first, last] = bounds(p);
                                // Room for a row per key, up to a bound (keys can be far apart).
                                part.rows.reserve(size_t(qMin<qint64>(last - first + 1, kPartRoom)));
                                at->maker.enciphered = false;
                                read = at->db.read(partSql, {owner, first, last}, [&](const mDatabase::Row &r) {
                                    if (giveUp.load(std::memory_order_relaxed) || p > stopAt.load(std::memory_order_relaxed))
                                        return false;
                                    part.rows.push_back(at->maker.make(r));
                                    return true;
                                });
                            }
                            if (!read)
                                for (int seen = stopAt.load(); p < seen && !stopAt.compare_exchange_weak(seen, p);) {}
                            {
                                std::lock_guard<std::mutex> hold(lock);
                                part.read = read;
                                part.failed = std::exchange(at->maker.failed, {});
                                part.enciphered = at->maker.enciphered;
                                if (!read) part.db = &at->db;
                                part.done = true;
                            }
                            partDone.notify_all();
                        }
                        at->db.close();
                    });
                } catch (const std::system_error &) {
                    break; // no more threads to be had: this thread reads what is left
                }
                team.push_back(std::move(helper));
            }
        };
        RowMaker maker(names, key);
        int count = 0;
        bool stopped = false;
        const auto handOn = [&](rbc_listModel::Row &&row) {
            if (++count == kPartsStartAfter) {
                screen = true;
                startHelpers();
            }
            if (!feed.add(std::move(row))) {
                stopped = true;
                return false;
            }
            return true;
        };
        bool read = file.connect();
        QList<qint32> failed;
        bool enciphered = false;
        const mDatabase *reading = &file; // the connection of the last part read
        if (read && parts == 1) {
            read = file.read(sql, {owner}, [&](const mDatabase::Row &r) { return handOn(maker.make(r)); });
        } else if (read) {
            // Each part in turn: read here when nobody has taken it yet, else
            // its helper's rows are waited for and handed on whole.
            for (int p = 0; p < parts && read && !stopped; ++p) {
                if (p * 8 >= parts) startHelpers();
                bool mine;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    mine = front == p && p < back;
                    if (mine) front = p + 1;
                }
                if (mine) {
                    const auto [first, last] = bounds(p);
                    read = file.read(partSql, {owner, first, last},
                                     [&](const mDatabase::Row &r) { return handOn(maker.make(r)); });
                    reading = &file;
                    continue;
                }
                PartRead &part = partList[size_t(p)];
                {
                    std::unique_lock<std::mutex> hold(lock);
                    partDone.wait(hold, [&] { return part.done; });
                }
                count += int(part.rows.size());
                if (!feed.addRows(std::move(part.rows))) stopped = true;
                std::vector<rbc_listModel::Row>().swap(part.rows);
                failed += part.failed;
                enciphered = enciphered || part.enciphered;
                read = part.read;
                if (!read) reading = part.db;
            }
        }
        giveUp = true;
        for (const auto &helper : team)
            if (helper->thread.joinable()) helper->thread.join();
        if (stopped) return;
        failed += maker.failed;
        enciphered = enciphered || maker.enciphered;
        QVariantMap result;
        result.insert(QStringLiteral("failed"), QVariant::fromValue(failed));
        result.insert(QStringLiteral("enciphered"), enciphered);
        // A read that stops part-way is no end of the journal: the person is told
        // (once the list is shown) how many entries it shows.
        if (!read)
            result.insert(QStringLiteral("damage"),
                          mJournalRows::damaged(
                              QStringLiteral("journal"), *reading,
                              QStringLiteral("The list shows only the %1 entries read before the damage.").arg(count)));
        // A search goes only through these rows: it says so each time.
        if (!read)
            result.insert(QStringLiteral("partial"),
                          mJournalRows::damaged(QStringLiteral("journal"), *reading,
                                                QStringLiteral("The search went only through the %1 entries read "
                                                               "before the damage.")
                                                    .arg(count)));
        feed.setResult(result);
    };
}

void rbc_listMain::dataLoaded(const QVariant &result)
{
    const QVariantMap outcome = result.toMap();
    m_enciphered = m_enciphered || outcome.value(QStringLiteral("enciphered")).toBool();
    if (!m_updating) sortAsRead();
    const QString damage = outcome.value(QStringLiteral("damage")).toString();
    m_partial = outcome.value(QStringLiteral("partial")).toString();
    if (!damage.isEmpty()) {
        QTimer::singleShot(0, this, [damage] { App()->alertUser(1, mSchema::kErrorTitle, damage); });
        return;
    }
    // One message for texts that newly failed; the same failures on the next
    // reload are not told again.
    const QList<qint32> keys = outcome.value(QStringLiteral("failed")).value<QList<qint32>>();
    const QSet<qint32> failed(keys.cbegin(), keys.cend());
    const bool news = !(failed - m_undeciphered).isEmpty();
    m_undeciphered = failed;
    if (news) QTimer::singleShot(0, this, [] { mEncryption::reportFailure(); });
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
                item.key[0] = quint64(qint64(qint32(quint32(tag))));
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

void rbc_listMain::db_opsSrch(int direction, const Dictionary &args)
{
    completeRows();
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
    completeRows();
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
    completeRows();
    mDatabase *db = dbModel();
    if (!db || !db->connect()) {
        App()->alertUser(1, mSchema::kErrorTitle,
                         fill(mSchema::kDeleteFailed, QStringLiteral("%TBL%"), mSchema::kMain));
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
                         db.withCause(fill(mSchema::kDeleteFailed, QStringLiteral("%TBL%"),
                                           entry ? mSchema::kMain : mSchema::kImmu)));
    return false;
}

// ---- drag -----------------------------------------------------------------------------

bool rbc_listMain::rowUndeciphered(int row) const { return undeciphered(rowTag(row)); }

qint32 rbc_listMain::rowCategory(int row) const { return qint32(quint32(tagBits(rowTag(row)))); }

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
