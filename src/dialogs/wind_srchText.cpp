/*
 * Lays out two text fields over a button pair and moves their text to and from a record shared
 * with the caller. newSearch fills the fields and then blocks while the dialog runs; meanwhile
 * each edit starts a timer, and the timer's action decides whether Find is enabled. The record is
 * written only on Find, just before the dialog closes.
 */
#include "wind_srchText.h"

#include "controls/windowShell.h"

#include "controls/rbc_efldCore.h"
#include "dialogShell.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

wind_srchText::wind_srchText(QWidget *parent) : QDialog(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_srchText"));
    setWindowTitle(QStringLiteral("Search and Replace"));
    auto *lay = dialogShell::layout(this, QSize(320, 125));

    auto *rows = new QGridLayout;
    const QString captions[2] = {QStringLiteral("Find"), QStringLiteral("Replace With")};
    for (int i = 0; i < 2; ++i) {
        lbl_srch[i] = dialogShell::label(this, QStringLiteral("lbl_srch_%1").arg(i), captions[i]);
        QFont bold = lbl_srch[i]->font();
        bold.setBold(true);
        lbl_srch[i]->setFont(bold);
        fld_srch[i] = new rbc_efldCore(this);
        fld_srch[i]->setObjectName(QStringLiteral("fld_srch_%1").arg(i));
        // Both fields share this handler, which only starts the timer; the button's state is
        // worked out later, in timr_updt_Action.
        fld_srch[i]->on_coreChanged.bind(this, &wind_srchText::fld_srch_coreChanged);
        rows->addWidget(lbl_srch[i], i, 0);
        rows->addWidget(fld_srch[i], i, 1);
    }
    lay->addLayout(rows);
    lay->addStretch(1);
    lay->addWidget(dialogShell::separator(this, QStringLiteral("sep_find")));

    lay->addLayout(dialogShell::buttonPair(this, QStringLiteral("btn_bar"), QStringLiteral("Find"), btn_bar,
                                           [this](int i) { btn_bar_Action(i); }));
    btn_bar[0]->setEnabled(false);

    timr_updt = windowShell::refreshTimer(this, [this] { timr_updt_Action(); });

    windowShell::tabOrder({fld_srch[0], fld_srch[1], btn_bar[1], btn_bar[0]});
}

void wind_srchText::newSearch(const searchSettings &settings, QWidget *parent)
{
    if (!settings) return;
    pArg = settings;
    // An empty record leaves the fields as they are. After a fill the timer is started here
    // explicitly, so Find gets enabled for a stored text without waiting for an edit.
    if (!pArg->isEmpty()) {
        fld_srch[1]->setString(pArg->text(QStringLiteral("rplc")));
        fld_srch[0]->setString(pArg->text(QStringLiteral("find")));
        timr_updt->start();
    }
    // The last find text is selected: typing replaces it, Return finds it again.
    fld_srch[0]->selectAll();
    fld_srch[0]->setFocus();
    dialogShell::runWithin(this, parent);
}

void wind_srchText::fld_srch_coreChanged() { timr_updt->start(); }

void wind_srchText::btn_bar_Action(int index)
{
    if (index == 0) {
        // Without an earlier newSearch there is no record, and Find just closes the dialog.
        // Otherwise both texts are stored before accept lets newSearch return to its caller.
        if (pArg) {
            pArg->setValue(QStringLiteral("find"), fld_srch[0]->text());
            pArg->setValue(QStringLiteral("rplc"), fld_srch[1]->text());
        }
        accept();
    } else if (index == 1) {
        reject();
    }
}

// Only the find text counts: with an empty replacement Find stays enabled.
void wind_srchText::timr_updt_Action() { btn_bar[0]->setEnabled(fld_srch[0]->hasString()); }
