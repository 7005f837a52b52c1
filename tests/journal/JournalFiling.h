#pragma once
// Files a note or an immunisation record for the entry in the journal editor
// through its buttons and their dialogs, as a person does.
#include "DialogDriver.h"
#include "JournalFixture.h"
#include "details/wind_immu.h"
#include "details/wind_note.h"
#include "controls/rbc_efldText.h"
#include "records/rbc_cmboImmu.h"

#include <QPushButton>
#include <functional>

namespace jfix {

// Through the notes button ("Add Notes"): `act` done in the notes editor it opens.
inline void fileNoteBy(wind_main *w, const std::function<void(wind_note *)> &act)
{
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_note>(act, &ran);
    QCOMPARE(w->btn_note->text(), QStringLiteral("Add Notes"));
    w->btn_note->click();
    QVERIFY(ran);
}

// Through the notes button: `text` typed and saved.
inline void fileNote(wind_main *w, const QString &text)
{
    fileNoteBy(w, [text](wind_note *n) {
        QTest::keyClicks(n->fld_note, text);
        n->timr_updt_Action();
        n->btn_bar[0]->click();
    });
}

// Through the immunisation button: `vaccine` given on `given`, saved.
inline void fileImmunisation(wind_main *w, const QString &vaccine, const QDate &given)
{
    bool ran = false;
    const auto armed = dialogDriver::whenShown<wind_immu>(
        [vaccine, given](wind_immu *d) {
            d->cmb_immu->setCurrentIndex(d->cmb_immu->findText(vaccine));
            d->fld_idat[0]->enterDate(given);
            d->timr_updt_Action();
            d->btn_bar[0]->click();
        },
        &ran);
    QVERIFY(w->btn_immu->isEnabled());
    w->btn_immu->click();
    QVERIFY(ran);
}

} // namespace jfix
