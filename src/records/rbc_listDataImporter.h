#pragma once
// What a record list needs of an import parser for one Import command: open
// (the file dialog over the list's window), import (read the file), the
// list's storing of what was read, and close.
//
// The parsers live in a layer above the records. A list's subclass makes its
// parser with `bound<P>(store)`: a parser of class P whose storeRecords hands
// it, as a P, to the list's own storing, so nobody casts a parser back.
#include <functional>
#include <memory>
#include <utility>

class QWidget;

class rbc_listDataImporter {
public:
    virtual ~rbc_listDataImporter() = default;

    // Shows the file-open dialog over `parent`; true when a usable file was chosen.
    virtual bool open(QWidget *parent) = 0;
    // Reads the chosen file (a file that can't be read has been told to the person).
    virtual void import() = 0;
    virtual void close() = 0;
    // True when the file could not be read or the records could not be
    // stored (told to the person); the command then ends without its beep.
    virtual bool failed() const = 0;
    // Stores what was read (the list's dataImport); nothing unless made by `bound`.
    virtual void storeRecords() {}

    // A parser of class P whose records `store` stores.
    template <class P>
    static std::unique_ptr<rbc_listDataImporter> bound(std::function<void(P &)> store)
    {
        class Bound final : public P {
        public:
            explicit Bound(std::function<void(P &)> f) : m_store(std::move(f)) {}
            void storeRecords() override { m_store(*this); }

        private:
            std::function<void(P &)> m_store;
        };
        return std::make_unique<Bound>(std::move(store));
    }
};
