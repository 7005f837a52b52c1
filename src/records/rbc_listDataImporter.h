#pragma once
// What a record list needs of an import parser for one Import command: open
// (the file dialog over the list's window), import (read the file) and close.
// The parsers live in a layer above the records; the program installs the
// factory that makes one by the list's table.
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class rbc_mprtCore;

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
    // The parser itself, handed to the list's dataImport.
    virtual rbc_mprtCore *parser() = 0;

    // The parser of a table's list ("main", "clas"); null for any other.
    static std::unique_ptr<rbc_listDataImporter> make(const QString &table);
    using Factory = std::function<std::unique_ptr<rbc_listDataImporter>(const QString &table)>;
    static void setFactory(Factory factory);
};
