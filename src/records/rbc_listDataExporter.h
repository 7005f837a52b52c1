#pragma once
// What a record list needs of an export writer for one Export command: open
// (the export assistant over the list's window), the list's writing of its
// records, and close.
//
// The writers live in a layer above the records. A list's subclass makes its
// writer with `bound<W>(write)`: a writer of class W whose writeRecords hands
// it, as a W, to the list's own writing, so nobody casts a writer back.
#include <functional>
#include <memory>
#include <utility>

class QWidget;

class rbc_listDataExporter {
public:
    virtual ~rbc_listDataExporter() = default;

    // Shows the export assistant over `parent`; true when a file is open for writing.
    virtual bool open(QWidget *parent) = 0;
    // Finishes the file (and tells how it went).
    virtual void close() = 0;
    // Writes the list's records (the list's dataExport); nothing unless made by `bound`.
    virtual void writeRecords() {}

    // A writer of class W whose records `write` writes.
    template <class W>
    static std::unique_ptr<rbc_listDataExporter> bound(std::function<void(W &)> write)
    {
        class Bound final : public W {
        public:
            explicit Bound(std::function<void(W &)> f) : m_write(std::move(f)) {}
            void writeRecords() override { m_write(*this); }

        private:
            std::function<void(W &)> m_write;
        };
        return std::make_unique<Bound>(std::move(write));
    }
};
