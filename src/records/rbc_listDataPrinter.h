#pragma once
// What a record list holds of its page printer: the list makes one by its table
// when it opens and keeps it, so a page setup serves every later print.
//
// The page printers implement this interface and live in a layer above the
// records; the program installs the factory that makes them by table.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

class rbc_listDataPrinter {
public:
    virtual ~rbc_listDataPrinter() = default;

    // Shows the print dialog over `parent`; true when a print job with a page is open.
    virtual bool open(QWidget *parent) = 0;
    // Ends the print job, which is then printed.
    virtual void close() = 0;
    // Shows the page setup over `parent`; the setup stays for later jobs.
    virtual void setPrinter(QWidget *parent) = 0;

    // The printer of a table's list ("main" and "clas" get one); null for any other.
    static std::unique_ptr<rbc_listDataPrinter> make(const QString &table);
    using Factory = std::function<std::unique_ptr<rbc_listDataPrinter>(const QString &table)>;
    static void setFactory(Factory factory);
};
