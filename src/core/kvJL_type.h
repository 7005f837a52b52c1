#pragma once
// The document file types the program writes and reads.
#include <QString>
#include <QStringList>

struct FileType {
    QString name;           // media type
    QStringList extensions; // each with its leading dot
    QString macType;
    QString macCreator;
    // "Name (*.ext1 *.ext2)" for a file dialog's filter.
    QString filter() const;
};

class kvJL_type {
public:
    static const FileType &CSV();
    static const FileType &XML();
    static const FileType &HTML();
    static const FileType &iCalendar();
    // The filter of the import dialog: the CSV type plus the XML type.
    static QString importFilter();
};
