#include "rbc_listData.h"
#include "rbc_listDataExporter.h"
#include "rbc_listDataImporter.h"
#include "rbc_listDataPrinter.h"
#include "controls/rbc_listModel.h"

#include "controls/contextMenu.h"

#include "core/mBusy.h"
#include "core/mDialog.h"
#include "store/Dictionary.h"
#include "store/mDatabase.h"
#include "store/mDatabaseWatch.h"
#include "store/mPrefKeys.h"
#include "store/mRecordKey.h"
#include "store/mRecords.h"
#include "store/mSchema.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QSqlField>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The record key a cell starts with: its leading integer (blanks before it
// skipped, a sign read), wrapped to a signed 32-bit
// key; 0 when it starts with none.
qint32 leadingKey(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
    quint64 value = 0;
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i)
        value = std::min<quint64>(value * 10 + quint64(text[i].unicode() - '0'), 0xFFFFFFFFull);
    return qint32(quint32(negative ? 0u - quint32(value) : quint32(value)));
}

} // namespace

namespace {
int g_firstRows = 200; // more than a screen holds
bool g_holdRest = false;
constexpr size_t kBatch = 32768; // rows handed over at a time after the first
constexpr int kTurnAtLatest = 100; // ms after rows held are due, painted or not
} // namespace

void rbc_listData::setFirstRows(int rows, bool holdRest)
{
    g_firstRows = qMax(1, rows);
    g_holdRest = holdRest;
}

// A reload's reading on a thread of its own. The thread hands rows over in
// batches (or runs made elsewhere, whole) under the lock and wakes the list
// (once per take); the list takes them from its event loop, or waits for them.
struct rbc_listData::Load final : rbc_listData::RowFeed {
    using Rows = std::vector<rbc_listModel::Row>;
    std::mutex lock;
    std::condition_variable moved;
    std::vector<Rows> ready; // handed over, not yet in the list
    Rows batch;              // the thread's own, not yet handed over
    QVariant result;
    bool done = false;
    bool woken = false;   // the list was woken for the rows in `ready`
    bool stop = false;    // given up
    bool release = false; // completeRows or releaseHeldRows: no holding back
    bool first = true;
    QPointer<rbc_listData> list;
    mDatabase db;
    std::thread thread;

    explicit Load(rbc_listData *owner, const QString &path) : list(owner), db(path) {}

    bool add(rbc_listModel::Row &&row) override
    {
        const size_t size = first ? size_t(g_firstRows) : kBatch;
        if (batch.empty()) batch.reserve(size);
        batch.push_back(std::move(row));
        if (batch.size() < size) return true;
        return handOver(false);
    }
    bool addRows(Rows &&rows) override
    {
        // The first screen comes as ever: alone, and as soon as it is full.
        auto row = rows.begin();
        for (; first && row != rows.end(); ++row)
            if (!add(std::move(*row))) return false;
        if (row == rows.end()) return true;
        if (row != rows.begin()) rows.erase(rows.begin(), row);
        if (!batch.empty() && !handOver(false)) return false;
        batch = std::move(rows);
        return handOver(false);
    }
    void setResult(const QVariant &value) override { result = value; }

    // Moves the thread's batch to the list's side; false when given up.
    bool handOver(bool last)
    {
        std::unique_lock<std::mutex> hold(lock);
        if (stop) return false;
        if (!batch.empty()) ready.push_back(std::move(batch));
        batch = Rows();
        done = last;
        const bool wake = !woken;
        woken = true;
        moved.notify_all();
        if (wake)
            QMetaObject::invokeMethod(
                list,
                [owner = list] {
                    if (owner) owner->takeRows();
                },
                Qt::QueuedConnection);
        if (std::exchange(first, false) && g_holdRest) moved.wait(hold, [this] { return stop || release; });
        return !stop;
    }

    void run(const Reader &reader)
    {
        thread = std::thread([this, reader] {
            reader(db, *this);
            db.close();
            handOver(true);
        });
    }

    // Takes what was handed over; true when that was the last.
    bool take(std::vector<Rows> &rows)
    {
        std::lock_guard<std::mutex> hold(lock);
        rows.swap(ready);
        woken = false;
        return done;
    }

    void letGo()
    {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
        moved.notify_all();
    }

    void finish(bool giveUp)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = stop || giveUp;
            release = true;
            moved.notify_all();
        }
        if (thread.joinable()) thread.join();
    }
};

rbc_listData::rbc_listData(QWidget *parent) : rbc_listCore(parent)
{
    // No reading thread outlives the event loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stopReading(); });
}

rbc_listData::~rbc_listData() { stopReading(); }

bool rbc_listData::rowsPending() const { return m_load != nullptr; }

void rbc_listData::releaseHeldRows()
{
    if (m_load) m_load->letGo();
}

void rbc_listData::stopReading()
{
    m_sorter = {};
    m_turnWanted = false;
    m_held.clear();
    if (!m_load) return;
    m_load->finish(true);
    m_load.reset();
}

void rbc_listData::takeRows(bool now)
{
    if (!m_load) return;
    std::vector<std::vector<rbc_listModel::Row>> taken;
    const bool last = m_load->take(taken);
    if (!m_sorter) {
        rows()->appendRows(std::move(taken));
    } else {
        m_held.insert(m_held.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
        // Rows are held until they are as many again as half the rows shown
        // (each sort costs about the rows in) or the last has come, then added
        // in a turn of their own once the list has painted what it shows; the
        // reading ends with its last turn.
        if (now) {
            addHeld();
        } else {
            size_t held = 0;
            for (const std::vector<rbc_listModel::Row> &run : m_held) held += run.size();
            if (last || held >= qMax(kBatch, size_t(rowCount()) / 2)) wantTurn();
            return;
        }
    }
    if (last) endReading();
}

void rbc_listData::wantTurn()
{
    if (m_turnWanted) return;
    m_turnWanted = true;
    viewport()->update();
    // A list that does not paint (hidden) takes its turn all the same.
    QTimer::singleShot(kTurnAtLatest, this, [this] { takeTurn(); });
}

void rbc_listData::takeTurn()
{
    if (!m_turnWanted) return;
    m_turnWanted = false;
    if (m_load && m_sorter) takeRows(true);
}

void rbc_listData::paintEvent(QPaintEvent *event)
{
    rbc_listCore::paintEvent(event);
    if (m_turnWanted) QTimer::singleShot(0, this, [this] { takeTurn(); });
}

void rbc_listData::endReading()
{
    m_sorter = {};
    m_load->finish(false);
    const QVariant result = m_load->result;
    m_load.reset();
    dataLoaded(result);
}

void rbc_listData::addHeld()
{
    const int before = rowCount();
    rows()->appendRows(std::move(m_held));
    m_held.clear();
    std::vector<int> order;
    if (rowCount() > before && m_sorter(order)) rows()->resort(order);
}

void rbc_listData::completeRows()
{
    if (!m_load) return;
    // The reading goes on to its end; then every row it handed over comes in.
    m_load->finish(false);
    takeRows(true);
}

std::unique_ptr<mDatabase> rbc_listData::makeDatabase() { return std::make_unique<mDatabase>(); }

std::unique_ptr<rbc_listDataPrinter> rbc_listData::makePrinter() { return nullptr; }

std::unique_ptr<rbc_listDataImporter> rbc_listData::makeImporter() { return nullptr; }

std::unique_ptr<rbc_listDataExporter> rbc_listData::makeExporter() { return nullptr; }

QSqlRecord rbc_listData::record(const QStringList &columns, const QVariantList &values)
{
    QSqlRecord rec;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QVariant v = values.value(i);
        QSqlField f(columns[i], v.metaType());
        f.setValue(v);
        rec.append(f);
    }
    return rec;
}

// ---- opening ---------------------------------------------------------------------

void rbc_listData::open()
{
    if (m_opened) return;
    m_opened = true;
    Event_Open();
}

void rbc_listData::Event_Open()
{
    pRDB = makeDatabase();
    if (!pRDB) return;
    const QString path = dataPath();
    if (path.isEmpty()) {
        pRDB.reset(); // no file: the list has no data
        return;
    }
    pRDB->setPath(path);
    pPrt = makePrinter();
    pBuf.clear();
    dataOpen();
}

void rbc_listData::showEvent(QShowEvent *event)
{
    open();
    rbc_listCore::showEvent(event);
}

bool rbc_listData::coreReady() { return pRDB && pPrt; }

// ---- printing --------------------------------------------------------------------

void rbc_listData::print()
{
    const mBusy busy;
    completeRows();
    if (!pPrt || !pPrt->prepare() || !pPrt->open(window())) return;
    pPrt->printPages();
    pPrt->close();
    readAfresh();
}

void rbc_listData::setPrinter()
{
    if (pPrt) pPrt->setPrinter(window());
}

// ---- selection -------------------------------------------------------------------

void rbc_listData::coreSelect()
{
    if (allowsMultipleSelection()) m_bufDirty = true;
    dataSelect();
}

void rbc_listData::selectionModeChanging()
{
    if (allowsMultipleSelection()) dbKeys();
}

const QHash<qint32, int> &rbc_listData::dbKeys() const
{
    if (m_bufDirty) {
        m_bufDirty = false;
        pBuf.clear();
        // The selected rows in order, each once: a later row of a repeated key
        // takes the key's place.
        const std::vector<char> &flags = selectedRows();
        for (size_t row = 0; row < flags.size(); ++row)
            if (flags[row]) pBuf.insert(leadingKey(cell(int(row), 0)), int(row));
    }
    return pBuf;
}

qint32 rbc_listData::getKey() const
{
    const int row = listIndex();
    return row < 0 ? 0 : leadingKey(cell(row, 0));
}

// ---- contextual menu and double click ----------------------------------------------

bool rbc_listData::Event_ConstructContextualMenu(QMenu *base, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    const bool rows = rowCount() > 0;
    contextMenu::add(base, QStringLiteral("New"), ItemNew);
    if (rows) {
        if (selectedCount() == 1) contextMenu::add(base, QStringLiteral("Edit"), ItemEdit);
        contextMenu::add(base, QStringLiteral("Export..."), ItemExport);
    }
    contextMenu::add(base, QStringLiteral("Import..."), ItemImport);
    if (rows) {
        base->addSeparator();
        contextMenu::add(base, QStringLiteral("Print..."), ItemPrint);
    }
    return true;
}

bool rbc_listData::Event_ContextualMenuAction(QAction *hitItem)
{
    switch (contextMenu::tag(hitItem)) {
    case ItemNew: dataMake(); return true;
    case ItemEdit: edit(); return true;
    case ItemImport: importRecords(); return true;
    case ItemPrint: print(); return true;
    case ItemExport: exportRecords(); return true;
    default: return false;
    }
}

void rbc_listData::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->pos();
    contextMenu::run(
        this, event->globalPos(), [&](QMenu *menu) { return Event_ConstructContextualMenu(menu, at.x(), at.y()); },
        [this](QAction *hit) { return Event_ContextualMenuAction(hit); });
}

void rbc_listData::Event_DoubleClick() { edit(); }

void rbc_listData::mouseDoubleClickEvent(QMouseEvent *event)
{
    rbc_listCore::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) Event_DoubleClick();
}

void rbc_listData::keyPressEvent(QKeyEvent *event)
{
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (opens && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && selectedCount() == 1) {
        event->accept();
        edit();
        return;
    }
    rbc_listCore::keyPressEvent(event);
}

// ---- export ------------------------------------------------------------------------

void rbc_listData::importRecords()
{
    const mBusy busy;
    completeRows();
    std::unique_ptr<rbc_listDataImporter> parser = makeImporter();
    if (!parser) {
        mDialog::show(window(), mDialog::Icon::Stop, QString(), QStringLiteral("Unable to start an import session.  "),
                      QStringLiteral("Contact Brondwick for further instructions."));
        return;
    }
    if (!parser->open(window())) return;
    parser->import();
    parser->storeRecords();
    parser->close();
    readAfresh();
    if (!parser->failed()) mDialog::beep();
}

void rbc_listData::exportRecords()
{
    const mBusy busy;
    completeRows();
    if (!pRDB) return;
    if (!pRDB->connect()) {
        // A file that can't be opened (gone, damaged) is told, before the assistant asks anything.
        alertFailure(mSchema::kReadFailed, table(), nullptr, QStringLiteral("Nothing was exported."));
        return;
    }
    if (std::unique_ptr<rbc_listDataExporter> writer = makeExporter(); writer && writer->open(window())) {
        writer->writeRecords();
        writer->close();
    }
    pRDB->close();
    readAfresh();
}

// ---- reloading -----------------------------------------------------------------------

void rbc_listData::applyFont()
{
    const Dictionary *prefs = dataPrefs();
    const QVariant family = prefs ? prefs->value(mPrefKeys::lfnt) : QVariant();
    const QVariant size = prefs ? prefs->value(mPrefKeys::lsiz) : QVariant();
    QFont f = font();
    if (family.typeId() == QMetaType::QString && Dictionary::isInteger(size) && size.toInt() > 0) {
        f.setFamily(family.toString());
        f.setPointSize(size.toInt());
    } else {
        f.setFamily(QStringLiteral("System"));
        f.setPointSize(11);
    }
    setFont(f);
}

void rbc_listData::update()
{
    applyFont();
    stopReading();
    if (!pRDB || !pRDB->connect()) return;
    if (!m_watch) m_watch = std::make_unique<mDatabaseWatch>(pRDB->path());
    // The file's state is taken before the rows are read: a change committed
    // meanwhile makes the next refresh reload.
    m_watch->mark();
    m_loadedState = dataState();
    const int position = hasSelections() ? listIndex() : -1;
    // All rows go and the new ones come in one reset of the view.
    rows()->beginReplace();
    if (Reader reader = dataReader(*pRDB)) {
        // The first rows come in now, the others from the event loop.
        m_load = std::make_unique<Load>(this, pRDB->path());
        m_load->run(reader);
        {
            std::unique_lock<std::mutex> hold(m_load->lock);
            m_load->moved.wait(hold, [this] { return !m_load->ready.empty() || m_load->done; });
        }
        takeRows();
    } else {
        dataUpdate(*pRDB);
    }
    rows()->endReplace();
    pRDB->close();
    if (position >= 0) {
        if (position >= rowCount()) completeRows();
        setListIndex(position);
    }
}

bool rbc_listData::rowsCurrent() { return m_watch && pRDB && !m_watch->changed() && dataState() == m_loadedState; }

void rbc_listData::reorderRows(const std::vector<int> &order)
{
    completeRows();
    putInOrder(order);
}

void rbc_listData::putInOrder(const std::vector<int> &order)
{
    applyFont();
    m_loadedState = dataState();
    const int position = hasSelections() ? listIndex() : -1;
    rows()->reorder(order);
    if (position >= 0) setListIndex(position);
}

void rbc_listData::reorderArriving(const std::vector<int> &order, Sorter sorter)
{
    if (!rowsPending()) {
        reorderRows(order);
        return;
    }
    putInOrder(order);
    m_sorter = std::move(sorter);
}

bool rbc_listData::readAfresh()
{
    if (!pRDB || !mDatabase::takenAfresh(pRDB->path())) return false;
    update();
    return true;
}

void rbc_listData::refresh()
{
    if (readAfresh()) return;
    if (m_watch && pRDB && !m_watch->changed() && dataState() == m_loadedState) {
        applyFont();
        return;
    }
    update();
}

// ---- record operations ----------------------------------------------------------------

QString rbc_listData::table()
{
    const QString name = dataTable();
    return mRecords::isPlainName(name) ? name : QString();
}

void rbc_listData::alertFailure(const QString &message, const QString &table, const mDatabase *db,
                                const QString &after)
{
    const mDatabase *told = db ? db : pRDB.get();
    alertFailure(message, table, told ? told->cause() : QString(), after);
}

void rbc_listData::alertFailure(const QString &message, const QString &table, const QString &cause,
                                const QString &after)
{
    // A file someone else changed, taken: the list shows what it holds when the person reads that it does.
    if (mDatabase::isChangedCause(cause)) readAfresh();
    // A write the disk or the file refused tells that cause too.
    mDialog::show(window(), mDialog::Icon::Stop, mSchema::kErrorTitle,
                  mDatabase::withCause(mSchema::failedIn(message, table, cause), after));
}

bool rbc_listData::add()
{
    completeRows();
    if (!pRDB) return false;
    const QSqlRecord rec = newRecord();
    if (rec.isEmpty()) return false;
    const QString name = table();
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < rec.count(); ++i) {
        columns << rec.fieldName(i);
        values << rec.value(i);
    }
    const bool stored = !name.isEmpty() && pRDB->connect() && dataCheck(*pRDB)
                        && mRecords::insertRow(*pRDB, name, columns, values);
    pRDB->close();
    if (!stored) alertFailure(mSchema::kAddFailed, name.isEmpty() ? dataTable() : name);
    return stored;
}

QSqlRecord rbc_listData::newRecord()
{
    m_keyFailure.reset();
    const QSqlRecord rec = dataAdd();
    if (!m_keyFailure) return rec;
    // No key is free until the table can be read: nothing is added, and the person is told why.
    pRDB->restore(*std::exchange(m_keyFailure, std::nullopt));
    alertFailure(mSchema::kAddFailed, dataTable());
    return {};
}

void rbc_listData::edit()
{
    if (!pRDB) return;
    if (!dataConfirm(2)) return;
    const qint32 key = getKey();
    if (key == 0) return;
    const QString name = table();
    if (name.isEmpty()) return;
    QSqlRecord row;
    const bool found = pRDB->connect() && readShown(name, key, row);
    const QString cause = found ? QString() : pRDB->cause();
    pRDB->close(); // the window may read the file again while it loads the row
    if (!found) {
        // Nothing is loaded: the editor stays as it was, and what it holds is not taken for the row.
        alertFailure(mSchema::kReadFailed, name, cause);
        return;
    }
    dataEdit(row);
    dataFinal(1);
}

bool rbc_listData::readShown(const QString &name, qint32 key, QSqlRecord &row)
{
    // The file is what the store left, or is checked in full first: a row missing from a file someone else
    // changed (damage hides rows from a plain read), removed or replaced is no answer.
    if (!pRDB->checkBeforeDecide(QStringLiteral("main"), name)) return false;
    if (mRecords::readRow(*pRDB, name, key, dataSession().id, row)) return true;
    // A sound file that lacks a row the list shows: that is the cause.
    if (!pRDB->error())
        pRDB->restore({true, QStringLiteral("no such row"), 0, QString(), QStringLiteral("The record is no longer in the file.")});
    return false;
}

bool rbc_listData::commit(qint32 key)
{
    completeRows();
    if (!pRDB || key == 0) return false;
    const QString name = table();
    if (name.isEmpty()) return false;
    if (!pRDB->connect()) {
        alertFailure(mSchema::kUpdateFailed, name);
        return false;
    }
    // The outcome while connected: the row written (or nothing to write), the
    // row not found or the window's refusal (nothing told), or a failed write.
    enum class Outcome { Stored, Refused, Failed };
    auto write = [&]() -> Outcome {
        const qint32 owner = dataSession().id;
        QSqlRecord stored;
        // A row that damage hides is told as damage, never written anew.
        if (!dataCheck(*pRDB) || !readShown(name, key, stored)) return Outcome::Failed;
        const QSqlRecord edited = dataCommit(stored);
        if (edited.isEmpty()) return Outcome::Refused;
        // Only the columns whose values the window changed are written.
        return mRecords::updateRow(*pRDB, name, key, owner, stored, edited) ? Outcome::Stored : Outcome::Failed;
    };
    const Outcome outcome = write();
    const QString cause = outcome == Outcome::Failed ? pRDB->cause() : QString();
    pRDB->close();
    if (outcome == Outcome::Failed) alertFailure(mSchema::kUpdateFailed, name, cause);
    return outcome == Outcome::Stored;
}

void rbc_listData::deleteRecord()
{
    completeRows();
    if (!pRDB) return;
    // The record asked about is the one deleted, and none when a file someone else changed was taken while the
    // question was open (a refresh then told it).
    const qint32 key = getKey();
    const int taken = mDatabase::changesTaken();
    if (!dataConfirm(1) || mDatabase::changesTaken() != taken) return;
    if (!pRDB->connect()) return;
    dataDelete(*pRDB, key);
    pRDB->close();
    update();
}

bool rbc_listData::lacksRecord(qint32 key)
{
    if (!pRDB) return false;
    const QString name = table();
    if (name.isEmpty() || !pRDB->connect()) return false;
    bool found = true;
    // No row found is no answer in a file someone else changed until its pages are checked: damage may hide it.
    const bool read =
        pRDB->checkBeforeDecide(QStringLiteral("main"), name) && mRecords::hasRow(*pRDB, name, key, dataSession().id, found);
    pRDB->close();
    return read && !found;
}

QString rbc_listData::keyCause() const
{
    if (!m_keyFailure || !pRDB) return {};
    // The cause as the database words it for that outcome (a damaged file named), the list's own left as it was.
    const mDatabase::Outcome now = pRDB->outcome();
    pRDB->restore(*m_keyFailure);
    const QString cause = pRDB->cause();
    pRDB->restore(now);
    return cause;
}

bool rbc_listData::dataFreeKey(mDatabase &db, const QString &table, qint32 start, qint32 &key)
{
    return mRecordKey::freeKey(db, table, start, key);
}

qint32 rbc_listData::checkKey(qint32 start)
{
    if (!pRDB) return start;
    m_keyFailure.reset();
    const QString name = table();
    if (name.isEmpty()) return start;
    qint32 key = start;
    if (!pRDB->connect() || !dataFreeKey(*pRDB, name, start, key)) {
        // No key is known free: an add that asked for this one tells why and adds nothing.
        key = start;
        m_keyFailure = pRDB->outcome();
    }
    pRDB->close();
    // The journal someone else changed, taken: told now, once, and the list shows what it holds.
    if (m_keyFailure && mDatabase::isChangedCause(m_keyFailure->cause)) alertFailure(mSchema::kReadFailed, name, m_keyFailure->cause);
    return key;
}
