/*
 * Edits one search condition, held in the record pArg as a type, a flag and a value. The type
 * picks the page shown, the flag is the row of that page's comparison pop-up, and the value is its
 * term. Event_Open starts with a default record and setSearch may replace it with the caller's;
 * both go through srch_load, which sets the controls. "Search" writes the controls back with
 * srch_save, while Cancel empties the record. describe turns such a record into words without
 * needing a window.
 */
#include "wind_srchMain.h"

#include "controls/windowShell.h"

#include "controls/rbc_efldCore.h"
#include "controls/rbc_popmCore.h"
#include "core/kvJL_logn.h"
#include "store/mDatabase.h"
#include "store/mSchema.h"
#include "records/rbc_popmClass.h"
#include "dialogShell.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kType = QStringLiteral("type");
const QString kFlag = QStringLiteral("flag");
const QString kValu = QStringLiteral("valu");
// Bound by reference, so it does not matter whether that string is already constructed when the
// constants here are set up.
const QString &kNone = rbc_popmClass::kUncategorized;
// What the record holds in place of the kNone text: srch_save writes it and describe turns it back
// for display.
const QString kNoneValue = QStringLiteral("----");

// The rows of the four pop-ups: what is searched, then the comparisons of the
// entry, the start date and the category.
const QStringList &popupRows(int index)
{
    // Row positions are the numbers kept in the record: a row of the first list is the type, a row
    // of the others is the flag. Type 0 with flag 2 means entry, contains. Reordering a list
    // changes what existing records mean.
    static const QStringList rows[4] = {
        {QStringLiteral("entry"), QStringLiteral("start date"), QStringLiteral("category")},
        {QStringLiteral("starts with"), QStringLiteral("ends with"), QStringLiteral("contains"),
         QStringLiteral("does not contain")},
        {QStringLiteral("year"), QStringLiteral("month"), QStringLiteral("day")},
        {QStringLiteral("is"), QStringLiteral("is not")}};
    return rows[index];
}
} // namespace

wind_srchMain::wind_srchMain(QWidget *parent) : QDialog(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_srchMain"));
    setWindowTitle(QStringLiteral("Search and Select"));
    auto *lay = dialogShell::layout(this, QSize(445, 135));

    for (int i = 0; i < 4; ++i) {
        pop_srch[i] = new QComboBox(this);
        pop_srch[i]->setObjectName(QStringLiteral("pop_srch_%1").arg(i));
    }
    const QString labels[5] = {QStringLiteral("Search for "), QStringLiteral("that"), QStringLiteral("the string"),
                               QStringLiteral("whose"), QStringLiteral("is")};
    for (int i = 0; i < 5; ++i) lbl_srch[i] = dialogShell::label(this, QStringLiteral("lbl_srch_%1").arg(i), labels[i]);
    for (int i = 0; i < 2; ++i) {
        fld_srch[i] = new rbc_efldCore(this);
        fld_srch[i]->setObjectName(QStringLiteral("fld_srch_%1").arg(i));
    }
    fld_srch[1]->setMaxLength(4);
    // The pattern accepts an empty field as well as up to four digits, so the user can clear the
    // term before typing another.
    fld_srch[1]->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), fld_srch[1]));
    pop_class = new rbc_popmClass(App()->session(), this);
    pop_class->setObjectName(QStringLiteral("pop_class"));

    auto *top = new QHBoxLayout;
    top->addWidget(lbl_srch[0]);
    top->addWidget(pop_srch[0]);
    top->addStretch(1);
    lay->addLayout(top);

    page_srch = new QStackedWidget(this);
    page_srch->setObjectName(QStringLiteral("page_srch"));
    // Adds one page as a grid of two columns, labels on the left and controls on the right, where
    // a null leaves its cell empty. The layout moves the widgets from the dialog to the page, so
    // they show and hide with it.
    auto page = [this](QWidget *a, QWidget *b, QWidget *c, QWidget *d) {
        auto *w = new QWidget(page_srch);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        if (a) g->addWidget(a, 0, 0);
        g->addWidget(b, 0, 1);
        if (c) g->addWidget(c, 1, 0);
        if (d) g->addWidget(d, 1, 1);
        g->setColumnStretch(1, 1);
        page_srch->addWidget(w);
    };
    // The pages must be added in the order of the types (entry, start date, category), because
    // pop_srch_Change uses the row of the first pop-up as the page number.
    page(lbl_srch[1], pop_srch[1], lbl_srch[2], fld_srch[0]);
    page(lbl_srch[3], pop_srch[2], lbl_srch[4], fld_srch[1]);
    auto *catRow = new QWidget(this);
    auto *catLay = new QHBoxLayout(catRow);
    catLay->setContentsMargins(0, 0, 0, 0);
    catLay->addWidget(pop_srch[3]);
    catLay->addWidget(pop_class, 1);
    page(nullptr, catRow, nullptr, nullptr);
    lay->addWidget(page_srch);
    lay->addWidget(dialogShell::separator(this, QStringLiteral("sep_srch")));

    lay->addLayout(dialogShell::buttonPair(this, QStringLiteral("btn_srch"), QStringLiteral("Search"), btn_srch,
                                           [this](int i) { btn_srch_Action(i); }));

    // The controls open first, then the window.
    for (int i = 0; i < 4; ++i) {
        // Filled before the signal is connected, so that adding the rows does not set off
        // pop_srch_Change.
        pop_srch_Open(i);
        connect(pop_srch[i], &QComboBox::currentIndexChanged, this, [this, i] { pop_srch_Change(i); });
    }
    Event_Open();
}

void wind_srchMain::pop_srch_Open(int index)
{
    if (index < 0 || index > 3) return;
    pop_srch[index]->addItems(popupRows(index));
    // The first pop-up starts with no row, so that the first srch_load, which picks row 0, counts
    // as a change and runs pop_srch_Change.
    pop_srch[index]->setCurrentIndex(index == 0 ? -1 : 0);
}

void wind_srchMain::pop_srch_Change(int index)
{
    // Only the first pop-up switches the page; the comparison pop-ups are simply read when the
    // search is saved.
    if (index != 0) return;
    const int row = pop_srch[0]->currentIndex();
    if (row >= 0 && row < page_srch->count()) page_srch->setCurrentIndex(row);
    srch_tabOrder(false);
}

void wind_srchMain::Event_Open()
{
    pArg = std::make_shared<Dictionary>();
    // The values are set even though they are all defaults, because srch_load passes over an empty
    // record.
    pArg->setValue(kType, qint32(0));
    pArg->setValue(kFlag, qint32(0));
    pArg->setValue(kValu, QString());
    srch_load();
}

QString wind_srchMain::describe(const Dictionary &record)
{
    const int type = record.integer(kType);
    const int flag = record.integer(kFlag);
    const QString valu = record.text(kValu);
    // Maps the type to its list in popupRows, which is one further on because list 0 holds the
    // types themselves. An unknown type, or a flag outside its list, gives an empty text. Type 1,
    // flag 0 and "2024" give: whose start date's year is "2024".
    const int popup = type == 0 ? 1 : type == 1 ? 2 : type == 2 ? 3 : -1;
    if (popup < 0 || flag < 0 || flag >= popupRows(popup).size()) return {};
    const QString how = popupRows(popup).at(flag);
    switch (type) {
    case 0: return QStringLiteral("that %1 \"%2\"").arg(how, valu);
    case 1: return QStringLiteral("whose start date's %1 is \"%2\"").arg(how, valu);
    default:
        return QStringLiteral("whose category %1 \"%2\"").arg(how, valu == kNoneValue ? kNone : valu);
    }
}

void wind_srchMain::setSearch(const searchArguments &record)
{
    // Cancel leaves an emptied record, so one handed back here is ignored and the dialog keeps the
    // record it has.
    if (!record || record->isEmpty()) return;
    // The record is shared with the caller, not copied: srch_save writes into it, and Cancel
    // clears it for the caller too.
    pArg = record;
    srch_load();
}

void wind_srchMain::srch_load()
{
    if (!pArg || pArg->isEmpty()) return;
    const int type = pArg->integer(kType);
    const int flag = pArg->integer(kFlag);
    const QString valu = pArg->text(kValu);
    // Goes first, since a change of type switches the page and sets the tab order that starts at
    // this pop-up. srch_focus runs at the end to put the focus on the page now shown and set the
    // order that starts at its term.
    pop_srch[0]->setCurrentIndex(type);
    if (type == 2) {
        pop_srch[3]->setCurrentIndex(flag);
        // No row has an empty text (separators aside): leave the shown one.
        if (!valu.isEmpty()) pop_class->setChoice(valu);
    } else if (type == 1) {
        pop_srch[2]->setCurrentIndex(flag);
        fld_srch[1]->setString(valu);
    } else if (type == 0) {
        pop_srch[1]->setCurrentIndex(flag);
        fld_srch[0]->setString(valu);
    }
    srch_focus();
}

void wind_srchMain::srch_focus()
{
    // What is typed first is the term of the page shown (a string typed
    // earlier selected, so that it is replaced), never the pop-up's choice.
    const int type = pop_srch[0]->currentIndex();
    if (type == 2) {
        pop_class->setFocus();
    } else if (type == 0 || type == 1) {
        fld_srch[type]->setFocus();
        fld_srch[type]->selectAll();
    }
    srch_tabOrder(true);
}

void wind_srchMain::srch_tabOrder(bool fromTerm)
{
    // Tab ends with the buttons. From the term, where the window opens, it
    // goes first to the pop-ups above it; from "Search for", where the page
    // is chosen, down the page.
    const int type = qBound(0, pop_srch[0]->currentIndex(), 2);
    QWidget *const qualifier[3] = {pop_srch[1], pop_srch[2], pop_srch[3]};
    QWidget *const term[3] = {fld_srch[0], fld_srch[1], pop_class};
    if (fromTerm) windowShell::tabOrder({term[type], pop_srch[0], qualifier[type], btn_srch[1], btn_srch[0]});
    else windowShell::tabOrder({pop_srch[0], qualifier[type], term[type], btn_srch[1], btn_srch[0]});
}

void wind_srchMain::srch_save()
{
    // Only the controls of the chosen type are read; what was typed on another page is not saved.
    const qint32 type = pop_srch[0]->currentIndex();
    pArg->setValue(kType, type);
    qint32 flag = 0;
    QString valu;
    if (type == 2) {
        flag = pop_srch[3]->currentIndex();
        valu = pop_class->currentText();
        // Compared without regard to case, so any spelling of that row's text is stored as the
        // same "----".
        if (valu.compare(kNone, Qt::CaseInsensitive) == 0) valu = kNoneValue;
    } else if (type == 1) {
        flag = pop_srch[2]->currentIndex();
        valu = fld_srch[1]->text();
    } else if (type == 0) {
        flag = pop_srch[1]->currentIndex();
        valu = fld_srch[0]->text();
    }
    pArg->setValue(kFlag, flag);
    pArg->setValue(kValu, valu);
}

void wind_srchMain::btn_srch_Action(int index)
{
    if (index == 0) {
        srch_save();
        accept();
    } else if (index == 1) {
        // The emptied record is how a caller sharing it can tell a cancelled search from a
        // confirmed one, whose record holds all three values.
        pArg->clear();
        // Calls the base class by name, since this class's own reject comes back here and would
        // recurse without end.
        QDialog::reject();
    }
}

// Escape and closing the window arrive here from QDialog, so they clear the record just as the
// Cancel button does.
void wind_srchMain::reject() { btn_srch_Action(1); }
