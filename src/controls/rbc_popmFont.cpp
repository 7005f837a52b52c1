/*
 * Lists font families and font sizes in two pop-ups and shows the chosen value on a label. A
 * user's choice arrives through coreChanged; setFont and setSize choose under the lock and call
 * the preview themselves.
 */
#include "rbc_popmFnom.h"
#include "rbc_popmFSiz.h"

#include <QFontDatabase>
#include <QLabel>

void rbc_popmFontBase::coreChanged()
{
    preview();
    fontChanged();
}

// ---- rbc_popmFnom ----------------------------------------------------------

rbc_popmFnom::rbc_popmFnom(QWidget *parent) : rbc_popmFontBase(parent)
{
    addItems(QFontDatabase::families());
    setFont(QStringLiteral("Helvetica"));
}

void rbc_popmFnom::setFont(const QString &name)
{
    if (name.isEmpty()) return;
    setChoice(name);
    // setChoice leaves the old row when nothing matches, so the text now shown tells whether the
    // name was found.
    if (!rbc_choice::same(currentText(), name)) {
        addItem(name);
        setChoice(count() - 1);
    }
    preview();
}

void rbc_popmFnom::preview()
{
    if (QLabel *label = fontPreview()) {
        QFont font = label->font();
        font.setFamily(currentText());
        label->setFont(font);
    }
}

// ---- rbc_popmFSiz ----------------------------------------------------------

rbc_popmFSiz::rbc_popmFSiz(QWidget *parent) : rbc_popmFontBase(parent)
{
    addItems({QStringLiteral(" 9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
              QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20")});
    setSize(11);
}

int rbc_popmFSiz::getSize() const { return currentIndex() < 0 ? 0 : currentText().trimmed().toInt(); }

void rbc_popmFSiz::setSize(int size)
{
    if (size <= 0) return;
    for (int row = 0; row < count(); ++row) {
        if (itemText(row).trimmed().toInt() == size) {
            setChoice(row);
            break;
        }
    }
    // Runs without a matching row too: setSize(13) after 11 leaves getSize() at 11 while the label
    // goes to 13 points.
    previewSize(size);
}

void rbc_popmFSiz::previewSize(int size)
{
    // preview() passes 0 here when no row is chosen; a point size must be above 0.
    if (size <= 0) return;
    if (QLabel *label = fontPreview()) {
        QFont font = label->font();
        font.setPointSize(size);
        label->setFont(font);
    }
}
