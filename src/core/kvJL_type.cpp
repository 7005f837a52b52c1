/*
 * Describes the document file types and builds the filter text for file dialogs from them. Each
 * type is a constant made on the first call of its accessor, which hands out a reference to that
 * same object every time.
 */
#include "kvJL_type.h"

QString FileType::filter() const
{
    // The extensions bring their own dot, so only a star is put before each: HTML gives "text/html
    // (*.htm *.html)".
    QStringList globs;
    for (const auto &e : extensions) globs << QLatin1Char('*') + e;
    return name + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

const FileType &kvJL_type::HTML()
{
    static const FileType t{QStringLiteral("text/html"),
                            {QStringLiteral(".htm"), QStringLiteral(".html")},
                            QStringLiteral("TEXT"),
                            QStringLiteral("sfri")};
    return t;
}

const FileType &kvJL_type::CSV()
{
    static const FileType t{QStringLiteral("text/comma-separated-values"),
                            {QStringLiteral(".csv")},
                            QStringLiteral("TEXT"),
                            QStringLiteral("OOO2")};
    return t;
}

const FileType &kvJL_type::XML()
{
    static const FileType t{
        QStringLiteral("text/xml"), {QStringLiteral(".xml")}, QStringLiteral("TEXT"), QStringLiteral("R*ch")};
    return t;
}

const FileType &kvJL_type::iCalendar()
{
    static const FileType t{QStringLiteral("text/ics"),
                            {QStringLiteral(".ics"), QStringLiteral(".ical")},
                            QStringLiteral("TEXT"),
                            QStringLiteral("wrbt")};
    return t;
}

QString kvJL_type::importFilter()
{
    QStringList globs;
    // Goes over pointers, as a braced list of the types themselves would copy both; the result is
    // "CSV or XML (*.csv *.xml)".
    for (const auto *t : {&CSV(), &XML()})
        for (const auto &e : t->extensions) globs << QLatin1Char('*') + e;
    return QStringLiteral("CSV or XML (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}
