#pragma once
// The light row model behind rbc_listCore: per row the texts of its cells
// (kept as one UTF-8 string) and one tag. Lean enough for lists of 100,000
// rows; the list paints colours and stripes itself.
//
// `rbc_listModel::RowCells` builds a row cell by cell (`addUtf8` for bytes, `add` for any text) and `appendRow` adds
// it. `rbc_listData::update()` wraps `dataUpdate` in `beginReplace()/endReplace()`: the rows a reload adds reach the
// view as one reset, whatever way the list adds them.
//
// Runs of rows reach the model whole (`rbc_listModel::appendRows` of runs); its room of 2 MiB and more is asked for
// in large pages (`madvise`, a request only).
#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <QStringList>
#include <QVariant>
#include <vector>

class rbc_listModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit rbc_listModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Rows can be dragged: a view starts a drag only where it has drags enabled.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setColumns(int count);
    void setHeadings(const QStringList &headings);
    // The alignment of a column's cells (the view's default when not set).
    void setAlignment(int column, Qt::Alignment alignment);

    // The cells of one row, given one by one in column order, for appendRow:
    // a reload fills many rows without a QStringList per row.
    class RowCells {
    public:
        void clear()
        {
            m_text.clear();
            m_count = 0;
        }
        // A cell in UTF-8 (as QString::toUtf8 gives it); ASCII bytes are UTF-8.
        void addUtf8(QByteArrayView utf8);
        // A cell of any text.
        void add(QStringView text);

    private:
        friend class rbc_listModel;
        void separate();
        QByteArray m_text;
        int m_count = 0;
    };

    // One row as the model keeps it: its cells (packed by RowCells) and its tag.
    // Rows can be made away from the model (on another thread) and added later.
    struct Row {
        QByteArray text; // the cells, separated by US (0x1f)
        QVariant tag;
    };
    static Row packed(const RowCells &cells, const QVariant &tag = {});
    // Adds the runs of rows at the end, in turn, as one insertion (none while replacing).
    void appendRows(std::vector<std::vector<Row>> &&runs);

    // Cells beyond the column count are kept but not shown; missing ones are empty.
    void insertRow(int row, const QStringList &cells, const QVariant &tag = {});
    // Adds a row at the end; the same row as insertRow with the same cells.
    void appendRow(const RowCells &cells, const QVariant &tag = {});
    // Replacing all rows at once: beginReplace removes them, the rows added
    // until endReplace come in without a signal each, and the view hears of
    // one reset. The calls must pair up.
    void beginReplace();
    void endReplace();
    void removeRow(int row);
    void removeAll();

    // Puts the rows in a new order, as one reset: order[i] is the row that
    // becomes row i (each row once). The rows stay where they are stored
    // (until a row is added or removed); only the order they show in changes.
    void reorder(const std::vector<int> &order);
    // The same as one layout change: the selected rows and the current row
    // keep their rows (a view's persistent indexes follow them).
    void resort(const std::vector<int> &order);

    QString cell(int row, int column) const;
    // A cell's UTF-8 bytes as the row keeps them (valid until the row changes).
    QByteArrayView cellUtf8(int row, int column) const;
    // For a walk over many rows, also from other threads while nothing
    // changes them: the rows in the order they are stored (slot in range;
    // the nearest to each other in memory), the row each of them shows as,
    // and a cell of a row as cellUtf8 gives it.
    const Row &storedRow(int slot) const { return m_rows[size_t(slot)]; }
    std::vector<int> shownRows() const;
    static QByteArrayView cellOf(const Row &row, int column);
    void setCell(int row, int column, const QString &text);
    QStringList cells(int row) const;
    QVariant tag(int row) const;
    void setTag(int row, const QVariant &tag);

private:
    static QByteArray pack(const QStringList &cells);
    static QByteArray packUnicode(const QStringList &cells, qsizetype length);
    bool valid(int row) const { return row >= 0 && row < int(m_rows.size()); }
    // Where a shown row is stored (row in range).
    Row &stored(int row) { return m_rows[m_order.empty() ? size_t(row) : size_t(m_order[size_t(row)])]; }
    const Row &stored(int row) const
    {
        return m_rows[m_order.empty() ? size_t(row) : size_t(m_order[size_t(row)])];
    }
    // Puts the rows where they show (before a row is added or removed).
    void settle();
    // Takes `order` into the map of shown rows.
    void applyOrder(const std::vector<int> &order);

    // The rows' room: blocks of 2 MiB and more in large pages where the system
    // offers them on request (a million rows fill fewer pages, sooner).
    template <typename T>
    struct Room {
        using value_type = T;
        Room() = default;
        template <typename U>
        Room(const Room<U> &) noexcept
        {}
        T *allocate(size_t n) { return static_cast<T *>(allocateRoom(n * sizeof(T))); }
        void deallocate(T *p, size_t n) noexcept { freeRoom(p, n * sizeof(T)); }
        friend bool operator==(const Room &, const Room &) { return true; }
    };
    static void *allocateRoom(size_t bytes);
    static void freeRoom(void *p, size_t bytes) noexcept;

    std::vector<Row, Room<Row>> m_rows;
    // The stored row each row shows (m_order[shown]); empty: as stored.
    std::vector<int> m_order;
    QStringList m_headings;
    QList<int> m_alignments;
    int m_columns = 1;
    bool m_replacing = false;
};
