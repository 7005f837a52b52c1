/*
 * Feeds a flat table to Qt views, holding each row as one UTF-8 string with a separator between
 * cells, plus a tag. Packing happens when a row is written; a read cuts out just the cell asked
 * for. Sorting leaves the stored rows alone and changes a map from shown to stored position, which
 * is empty while both agree. Code that adds or removes rows works on stored positions, so it first
 * settles that map into the rows. Between beginReplace and endReplace one model reset stays open,
 * and changes made meanwhile send no signals of their own.
 */
#include "rbc_listModel.h"

#include <sys/mman.h>

#include <algorithm>
#include <iterator>

namespace {
constexpr char kSep = '\x1f';
}

rbc_listModel::rbc_listModel(QObject *parent) : QAbstractTableModel(parent) {}

int rbc_listModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int rbc_listModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant rbc_listModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) {
        // A column beyond the list reads as 0, which is answered as no value, so the view falls
        // back to its own alignment.
        const int a = m_alignments.value(index.column());
        return a ? QVariant(a) : QVariant();
    }
    if (role != Qt::DisplayRole) return {};
    return cell(index.row(), index.column());
}

QVariant rbc_listModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // A column without a heading gets an empty text, not the section number the base class would
    // show.
    return section < m_headings.size() ? m_headings.at(section) : QString();
}

void rbc_listModel::setColumns(int count)
{
    count = qMax(1, count);
    if (count == m_columns) return;
    beginResetModel();
    m_columns = count;
    endResetModel();
}

void rbc_listModel::setHeadings(const QStringList &headings)
{
    m_headings = headings;
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void rbc_listModel::setAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0) return;
    while (m_alignments.size() <= column) m_alignments.append(0);
    m_alignments[column] = int(alignment);
}

QByteArray rbc_listModel::pack(const QStringList &cells)
{
    // A separator inside a cell would split it: it becomes a blank.
    qsizetype length = cells.isEmpty() ? 0 : cells.size() - 1;
    // Separators plus UTF-16 units: {"ab", "c"} gives 1 + 3 = 4, the exact byte count as long as
    // every character is ASCII.
    for (const QString &text : cells) length += text.size();

    // Plain ASCII, the common case, goes in one allocation of the exact size.
    QByteArray text(length, Qt::Uninitialized);
    char *out = text.data();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i) *out++ = kSep;
        for (const QChar ch : cells.at(i)) {
            const char16_t code = ch.unicode();
            // From 0x80 on a character takes more than one byte in UTF-8, so the buffer would be
            // too short; the part filled so far is dropped and the whole row is packed again.
            if (code >= 0x80) return packUnicode(cells, length);
            *out++ = code == kSep ? ' ' : char(code);
        }
    }
    return text;
}

QByteArray rbc_listModel::packUnicode(const QStringList &cells, qsizetype length)
{
    QString joined;
    joined.reserve(length);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i) joined += QChar(kSep);
        joined += QString(cells.at(i)).replace(QChar(kSep), QChar(' '));
    }
    QByteArray text = joined.toUtf8();
    text.squeeze(); // the conversion reserves room for the worst case
    return text;
}

void rbc_listModel::insertRow(int row, const QStringList &cells, const QVariant &tag)
{
    row = qBound(0, row, int(m_rows.size()));
    // The map holds no entry for the new row, so the shown order has to become the stored order
    // before positions shift. No signal is needed: what each shown row contains stays the same.
    settle();
    if (!m_replacing) beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, Row{pack(cells), tag});
    if (!m_replacing) endInsertRows();
}

void rbc_listModel::RowCells::separate()
{
    // Counts cells, not bytes, so that an empty first cell is still followed by its separator.
    if (m_count++) m_text.append(kSep);
}

void rbc_listModel::RowCells::addUtf8(QByteArrayView utf8)
{
    separate();
    // Taken after the separator was added, so the replacement below touches this cell's bytes
    // alone.
    const qsizetype from = m_text.size();
    m_text.append(utf8);
    // A separator inside a cell would split it: it becomes a blank, as in pack().
    if (utf8.contains(kSep)) std::replace(m_text.begin() + from, m_text.end(), kSep, ' ');
}

void rbc_listModel::RowCells::add(QStringView text) { addUtf8(text.toUtf8()); }

rbc_listModel::Row rbc_listModel::packed(const RowCells &cells, const QVariant &tag)
{
    // A copy of the exact size: the builder keeps its room for the next row.
    return Row{QByteArray(cells.m_text.constData(), cells.m_text.size()), tag};
}

void rbc_listModel::appendRow(const RowCells &cells, const QVariant &tag)
{
    const int row = int(m_rows.size());
    settle();
    if (!m_replacing) beginInsertRows({}, row, row);
    m_rows.push_back(packed(cells, tag));
    if (!m_replacing) endInsertRows();
}

void rbc_listModel::appendRows(std::vector<std::vector<Row>> &&runs)
{
    size_t added = 0;
    for (const std::vector<Row> &run : runs) added += run.size();
    // An empty insertion can't be announced: its last row would lie before its first.
    if (added == 0) return;
    const int first = int(m_rows.size());
    settle();
    if (!m_replacing) beginInsertRows({}, first, first + int(added) - 1);
    // Room for all at once, and half as much again when it has to grow: the
    // rows of a reload come in many runs.
    const size_t needed = m_rows.size() + added;
    // With 1000 rows in a full capacity of 1000 and 100 to add, 1100 are needed but 1500 reserved,
    // so the next runs fit without moving the rows again.
    if (needed > m_rows.capacity()) m_rows.reserve(qMax(needed, m_rows.capacity() + m_rows.capacity() / 2));
    for (std::vector<Row> &run : runs)
        m_rows.insert(m_rows.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    if (!m_replacing) endInsertRows();
}

void rbc_listModel::beginReplace()
{
    // Stays open until endReplace, so the two must be called as a pair.
    beginResetModel();
    m_replacing = true;
    m_rows.clear(); // keeps its room: a reload brings about as many rows again
    std::vector<int>().swap(m_order);
}

void rbc_listModel::endReplace()
{
    m_replacing = false;
    endResetModel();
}

void rbc_listModel::removeRow(int row)
{
    if (!valid(row)) return;
    settle();
    if (!m_replacing) beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    if (!m_replacing) endRemoveRows();
}

void rbc_listModel::removeAll()
{
    std::vector<int>().swap(m_order);
    if (m_replacing) {
        m_rows.clear();
        return;
    }
    beginResetModel();
    // Swapping with an empty vector gives the memory back, which clear() would not.
    decltype(m_rows)().swap(m_rows);
    endResetModel();
}

void rbc_listModel::applyOrder(const std::vector<int> &order)
{
    // Only the map from shown to stored rows changes: the rows stay where they are.
    if (m_order.empty()) {
        m_order = order;
    } else {
        std::vector<int> shown(order.size());
        // The new order counts in shown rows, so it is looked up through the old map: old {2, 0,
        // 1} with new {1, 2, 0} gives {0, 1, 2}, the stored order again.
        for (size_t i = 0; i < order.size(); ++i) shown[i] = m_order[size_t(order[i])];
        m_order.swap(shown);
    }
}

// As a model reset this makes views drop their selection and current row; resort keeps them. In
// both, `order[i]` is the present row that is to be shown at i, and each row must occur exactly
// once, as only the length is compared.
void rbc_listModel::reorder(const std::vector<int> &order)
{
    if (order.size() != m_rows.size()) return;
    beginResetModel();
    applyOrder(order);
    endResetModel();
}

void rbc_listModel::resort(const std::vector<int> &order)
{
    if (order.size() != m_rows.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since selection models may create persistent indexes in answer to it,
    // and before the order changes.
    const QModelIndexList before = persistentIndexList();
    applyOrder(order);
    if (!before.isEmpty()) {
        // Where each row went: order[i] became row i.
        std::vector<int> to(order.size());
        // The inverse of the order: {2, 0, 1} gives {1, 2, 0}, so an index on row 2 moves to row
        // 0.
        for (size_t i = 0; i < order.size(); ++i) to[size_t(order[i])] = int(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &at : before)
            after << (at.isValid() && valid(at.row()) ? index(to[size_t(at.row())], at.column()) : QModelIndex());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void rbc_listModel::settle()
{
    if (m_order.empty()) return;
    // In place, cycle by cycle: no second copy of the rows.
    std::vector<bool> placed(m_order.size(), false);
    for (size_t start = 0; start < m_order.size(); ++start) {
        if (placed[start]) continue;
        // Lifting one row out frees a place for the next. Rows A, B, C with map {2, 0, 1}: A is
        // held, C goes to 0, B to 2, and A to the last gap at 1, giving C, A, B.
        Row held = std::move(m_rows[start]);
        size_t at = start;
        for (;;) {
            placed[at] = true;
            const size_t from = size_t(m_order[at]);
            if (from == start) break;
            m_rows[at] = std::move(m_rows[from]);
            at = from;
        }
        m_rows[at] = std::move(held);
    }
    std::vector<int>().swap(m_order);
}

std::vector<int> rbc_listModel::shownRows() const
{
    std::vector<int> shown(m_rows.size());
    if (m_order.empty()) {
        for (size_t i = 0; i < shown.size(); ++i) shown[i] = int(i);
    } else {
        // Answers the shown position of each stored row, the opposite direction of the map.
        for (size_t i = 0; i < m_order.size(); ++i) shown[size_t(m_order[i])] = int(i);
    }
    return shown;
}

// The view points into the row's own bytes, so it must not be used after that row is changed or
// removed.
QByteArrayView rbc_listModel::cellUtf8(int row, int column) const
{
    if (!valid(row)) return {};
    return cellOf(stored(row), column);
}

QByteArrayView rbc_listModel::cellOf(const Row &row, int column)
{
    if (column < 0) return {};
    const QByteArray &text = row.text;
    qsizetype start = 0;
    for (int c = 0; c < column; ++c) {
        start = text.indexOf(kSep, start);
        // The row has fewer cells than asked for; the missing ones read as empty.
        if (start < 0) return {};
        ++start;
    }
    qsizetype end = text.indexOf(kSep, start);
    if (end < 0) end = text.size();
    return QByteArrayView(text.constData() + start, end - start);
}

QString rbc_listModel::cell(int row, int column) const
{
    const QByteArrayView bytes = cellUtf8(row, column);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

QStringList rbc_listModel::cells(int row) const
{
    if (!valid(row)) return {};
    return QString::fromUtf8(stored(row).text).split(QChar(kSep));
}

void rbc_listModel::setCell(int row, int column, const QString &text)
{
    if (!valid(row) || column < 0) return;
    QStringList all = cells(row);
    while (all.size() <= column) all.append(QString());
    all[column] = text;
    // The row is packed anew as a whole, with empty cells filling any gap before the column. Its
    // place in the map is unaffected, so nothing needs settling.
    stored(row).text = pack(all);
    // A cell beyond the column count is stored but has no index to announce.
    if (column < m_columns && !m_replacing) emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

QVariant rbc_listModel::tag(int row) const { return valid(row) ? stored(row).tag : QVariant(); }

void rbc_listModel::setTag(int row, const QVariant &tag)
{
    if (valid(row)) stored(row).tag = tag;
}

Qt::ItemFlags rbc_listModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
} // namespace

void *rbc_listModel::allocateRoom(size_t bytes)
{
    // The size alone decides between plain and aligned allocation. freeRoom repeats the test, so
    // it must be given the same byte count, because aligned memory has to be released by the
    // aligned delete.
    if (bytes < kLargePage) return ::operator new(bytes);
    void *p = ::operator new(bytes, std::align_val_t(kLargePage));
#ifdef MADV_HUGEPAGE
    // Only a request: where the system declines, small pages serve as ever.
    madvise(p, bytes & ~size_t(4095), MADV_HUGEPAGE);
#endif
    return p;
}

void rbc_listModel::freeRoom(void *p, size_t bytes) noexcept
{
    if (bytes < kLargePage) ::operator delete(p);
    else ::operator delete(p, std::align_val_t(kLargePage));
}
