#pragma once
// File names typed alone, as the print dialog and the export assistant take
// them: one table for both places (and the store's own rule). Columns "name"
// (as typed) and "refused" (words of the sentence that tells why it is
// refused; empty: the name is a file in the folder chosen, exactly as typed).
#include <QString>
#include <QtTest>

namespace typednames {

inline void addColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refused");
}

inline void addRows()
{
    const auto row = [](const char *tag, const QString &name, const QString &refused) {
        QTest::newRow(tag) << name << refused;
    };
    const QString slash = QStringLiteral("has \"/\" in it");
    row("a plain name", QStringLiteral("notes"), {});
    row("a blank inside", QStringLiteral("my notes"), {});
    row("a resource's colon", QStringLiteral(":notes"), {});
    row("a home's tilde", QStringLiteral("~notes"), {});
    row("a leading hyphen", QStringLiteral("-notes"), {});
    row("a leading dot", QStringLiteral(".notes"), {});
    row("a trailing dot", QStringLiteral("notes."), {});
    row("empty", QString(), QStringLiteral("No file name was given"));
    row("only blanks", QStringLiteral("   "), QStringLiteral("is only blanks"));
    row("only a tab", QStringLiteral("\t"), QStringLiteral("is only blanks"));
    row("three dots", QStringLiteral("..."), {});
    row("two dots inside", QStringLiteral("a..b"), {});
    row("two dots inside, with .csv", QStringLiteral("a..b.csv"), {});
    row("three dots and a blank inside", QStringLiteral("Notes... March.pdf"), {});
    row("two years' dots", QStringLiteral("2024..2025 notes.csv"), {});
    row("dots before the end", QStringLiteral("notes.."), {});
    row("a backslash", QStringLiteral("a\\b"), {});
    row("a backslash at the end", QStringLiteral("notes\\"), {});
    row("one dot", QStringLiteral("."), QStringLiteral("names the folder itself"));
    row("two dots", QStringLiteral(".."), QStringLiteral("names the folder above"));
    row("the folder above", QStringLiteral("../up"), slash);
    row("the home folder", QStringLiteral("~/x"), slash);
    row("a folder inside", QStringLiteral("sub/x"), slash);
    row("a blank before", QStringLiteral(" notes"), QStringLiteral("begins with a blank"));
    row("a blank after", QStringLiteral("notes "), QStringLiteral("ends with a blank"));
    row("blanks around", QStringLiteral("  notes  "), QStringLiteral("begins and ends with a blank"));
    row("a no-break space after", QStringLiteral("notes\u00a0"), QStringLiteral("ends with a blank"));
}

} // namespace typednames
