#pragma once
// What a record list holds of its page printer: the list makes one when it
// opens (makePrinter) and keeps it, so a page setup serves every later print.
//
// The page printers implement this interface and live in a layer above the
// records. A list's subclass makes its printer with `bound<P>(pages)`: a
// printer of class P whose printPages hands it, as a P, to the list's own
// page drawing, so nobody casts a printer back to its class.
#include <functional>
#include <memory>
#include <utility>

class QWidget;

class rbc_listDataPrinter {
public:
    virtual ~rbc_listDataPrinter() = default;

    // Before the print dialog: true when there is something to print; else
    // the person has been told why not (nothing to print, a damaged file).
    virtual bool prepare() { return true; }
    // Shows the print dialog over `parent`; true when a print job with a page is open.
    virtual bool open(QWidget *parent) = 0;
    // Ends the print job, which is then printed.
    virtual void close() = 0;
    // Shows the page setup over `parent`; the setup stays for later jobs.
    virtual void setPrinter(QWidget *parent) = 0;
    // Draws the list's pages on the open job; nothing unless made by `bound`.
    virtual void printPages() {}

    // A printer of class P whose pages `pages` draws, after `prepare` (when
    // given) found something to print.
    template <class P>
    static std::unique_ptr<rbc_listDataPrinter> bound(std::function<void(P &)> pages,
                                                      std::function<bool(P &)> prepare = {})
    {
        class Bound final : public P {
        public:
            Bound(std::function<void(P &)> f, std::function<bool(P &)> ready)
                : m_pages(std::move(f)), m_prepare(std::move(ready))
            {
            }
            bool prepare() override { return !m_prepare || m_prepare(*this); }
            void printPages() override { m_pages(*this); }

        private:
            std::function<void(P &)> m_pages;
            std::function<bool(P &)> m_prepare;
        };
        return std::make_unique<Bound>(std::move(pages), std::move(prepare));
    }
};
