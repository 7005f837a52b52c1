// The journal list's reload (rbc_listMain::dataReader): the rows of the
// list's query read on a thread of their own, each made into a list row with
// its tag (RowMaker); a large journal read in the keys' order is read in
// parts by helpers on threads and connections of their own (PartRead,
// PartHelper), handed on part by part in order.
//
// The journal's reload in the keys' order (no order clause) reads a journal spanning 20,000 keys or more
// (`mJournal::keySpan`) in 8 parts of the span per processor (`mJournal::listPartQuery`): the reading's thread
// streams the first parts; once the first screen is on its way (or an eighth of the keys is read) helpers on threads
// and connections of their own take parts, from the far end until that screen is out, then from the front; each
// helper's part is handed on whole (`RowFeed::addRows`), in order. A part that stops part-way ends the reading
// there, as one reading would. `rbc_listMain::setReadParts(n)` for tests.
#include "rbc_listMain.h"
#include "journal/mainRowTag.h"

#include "controls/rbc_listModel.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mCategories.h"
#include "store/mEncryption.h"
#include "store/mJournal.h"
#include "store/mJournalRows.h"

#include <QHash>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

using namespace mainRowTag;

namespace {
const QString kFail = QStringLiteral("Fail");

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

// The category cells, in the row's own form: the name of each key, and the
// cell of a key without one ("----"; while the names could not be read, that
// of any key but 0: not told as none).
struct CategoryCells {
    QHash<qint32, QByteArray> names;
    QByteArray unknown = rbc_listMain::kNoCategory.toUtf8();
    bool unread = false;
};

// Turns rows of the list's query into list rows: the cells as shown, the tag
// of what a sort compares. One per reading thread.
struct RowMaker {
    RowMaker(const CategoryCells &categories, const QByteArray &cipherKey) : categories(categories), key(cipherKey) {}
    const CategoryCells &categories;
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
        const auto name = categories.names.constFind(clas);
        cells.addUtf8(name != categories.names.cend() ? *name
                      : categories.unread && clas != 0 ? categories.unknown
                                                       : noCategory);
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
    PartHelper(const CategoryCells &names, const QByteArray &key, const QString &path)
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
    // The category cells, in the row's own form, made once. Names that can't
    // be read whole are told once the list is shown, and no entry shows as
    // filed under none for it.
    CategoryCells names;
    QString unread;
    {
        QHash<qint32, QString> texts;
        if (!mJournal::categoryNames(db, App()->userID(), texts)) {
            names.unread = true;
            names.unknown = rbc_listMain::kUnreadCategory.toUtf8();
            unread = mCategories::unreadText(db.cause());
        }
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) names.names.insert(it.key(), it.value().toUtf8());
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
    return [names, unread, sql = query(), partSql = mJournal::listPartQuery(viewCondition()), owner = App()->userID(),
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
        // Rows that damage hides pass a plain read without an error: a read that went to the end of a file
        // that changed since it last passed a check of its pages (the start's check counts) is checked now,
        // after its rows are on their way.
        // Categories that could not be read were told already, with the file's damage that stopped them; a
        // check that could not run (the file busy) finds nothing either way.
        const bool hidden = read && unread.isEmpty() && !file.checkWhole() && file.damaged();
        if (hidden) {
            read = false;
            reading = &file;
        }
        failed += maker.failed;
        enciphered = enciphered || maker.enciphered;
        QVariantMap result;
        result.insert(QStringLiteral("failed"), QVariant::fromValue(failed));
        result.insert(QStringLiteral("enciphered"), enciphered);
        if (!unread.isEmpty()) result.insert(QStringLiteral("categories"), unread);
        // A read that stops part-way is no end of the journal: the person is told
        // (once the list is shown) how many entries it shows.
        const QString which = hidden ? QStringLiteral("that could be read") : QStringLiteral("read before the damage");
        if (!read)
            result.insert(QStringLiteral("damage"),
                          mJournalRows::damaged(QStringLiteral("journal"), *reading,
                                                QStringLiteral("The list shows only the %1 entries %2.").arg(count).arg(which)));
        // A search goes only through these rows: it says so each time.
        if (!read)
            result.insert(QStringLiteral("partial"), rbc_listMain::searchedOnly(*reading, count, which));
        feed.setResult(result);
    };
}
