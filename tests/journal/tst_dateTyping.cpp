// Dates typed as a person types them, in the journal editor's start and stop
// dates and the bio-data window's birth date: Tab into each part, or click
// into it, and type; into empty parts (which fill with today's value first)
// and into parts that hold a date, and in the immunisation date. The digits
// typed are what is stored; a date only tabbed through stays empty.
#include "DialogDriver.h"
#include "JournalFixture.h"

#include "bio/wind_biod.h"
#include "details/wind_immu.h"
#include "records/rbc_cmboImmu.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace jfix;

namespace {
// The widget before `w` that Tab leaves from.
QWidget *before(QWidget *w)
{
    QWidget *p = w->previousInFocusChain();
    while (p != w && !(p->focusPolicy() & Qt::TabFocus && p->isEnabled() && p->isVisibleTo(w->window())))
        p = p->previousInFocusChain();
    return p;
}

// Gives the part the focus as a person does ("tab" or "click") and types.
void typeInto(rbc_efldDate *part, const QString &how, const QString &digits)
{
    if (how == "tab") {
        QWidget *from = before(part);
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
    } else {
        // Past the end of the text, where a click puts the cursor.
        QTest::mouseClick(part, Qt::LeftButton, {}, QPoint(part->width() - 4, part->height() / 2));
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(part));
    QTest::keyClicks(part, digits);
}

void typeDate(rbc_efldDate *const parts[3], const QString &how, const QString &date)
{
    const QStringList digits = date.split('-');
    for (int i = 0; i < 3; ++i) typeInto(parts[i], how, digits[i]);
}

QString partsText(rbc_efldDate *const parts[3])
{
    return QStringList{parts[0]->text(), parts[1]->text(), parts[2]->text()}.join('-');
}

// Keys from the control before the year part: "T" Tab, "k<digits>" typed,
// "down" the Down key.
void keysThrough(rbc_efldDate *year, const QString &keys)
{
    QWidget *from = before(year);
    QTRY_COMPARE(QApplication::activeWindow(), year->window());
    from->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() == from || QApplication::focusWidget() == from->focusProxy());
    for (const QString &k : keys.split(' ')) {
        QWidget *focused = QApplication::focusWidget();
        if (k == "T") QTest::keyClick(focused, Qt::Key_Tab);
        else if (k == "down") QTest::keyClick(focused, Qt::Key_Down);
        else QTest::keyClicks(focused, k.mid(1));
    }
}
} // namespace

class tst_dateTyping : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { end(); }

    // Each date × what the person did, from the keyboard: what is stored.
    void stored_data();
    void stored();

    void typed_data()
    {
        QTest::addColumn<QString>("date");  // "start", "stop" or "birth"
        QTest::addColumn<QString>("how");   // "tab" or "click"
        QTest::addColumn<QDate>("holding"); // the date the parts show first; none: empty
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QDate held(2001, 12, 25);
        // clang-format off
        for (const char *date : {"start", "stop", "birth"}) {
            const QString d = QString::fromLatin1(date);
            QTest::addRow("%s, tab into empty parts", date)   << d << "tab"   << QDate() << "1970-04-10" << "1970-04-10";
            QTest::addRow("%s, click into empty parts", date) << d << "click" << QDate() << "1970-04-10" << "1970-04-10";
            QTest::addRow("%s, tab over a date", date)        << d << "tab"   << held    << "1985-1-9"   << "1985-01-09";
            QTest::addRow("%s, click over a date", date)      << d << "click" << held    << "1985-06-07" << "1985-06-07";
        }
        // clang-format on
    }
    void typed()
    {
        QFETCH(QString, date);
        QFETCH(QString, how);
        QFETCH(QDate, holding);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        wind_main *w = start();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (date == "birth") {
            wind_biod bio;
            bio.show();
            QVERIFY(QTest::qWaitForWindowActive(&bio));
            bio.fld_birth[0]->setDate(holding);
            typeDate(bio.fld_birth, how, typed);
            QCOMPARE(partsText(bio.fld_birth), typed);
            QVERIFY(bio.saveRecord());
            QCOMPARE(dbfix::texts(App()->path2Biod(), "select bday from gnrl"), QList<QStringList>{{stored}});
            return;
        }
        w->fld_entry->setText("Flu");
        w->rb_type[1]->click();
        pass(w);
        rbc_efldDate *const *parts = date == "start" ? w->fld_start : w->fld_stop;
        // The other date lies well before or after the typed one.
        (date == "start" ? w->fld_stop : w->fld_start)[0]->setDate(QDate(date == "start" ? 2040 : 1960, 1, 1));
        parts[0]->setDate(holding);
        typeDate(parts, how, typed);
        QCOMPARE(partsText(parts), typed);
        mDialog::resetLog();
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        QVERIFY(mDialog::shownLog().isEmpty());
        QCOMPARE(entries(date == "start" ? "sdat" : "edat"), QList<QStringList>{{stored}});
    }
};

void tst_dateTyping::stored_data()
{
    QTest::addColumn<QString>("date"); // "birth", "start", "stop" or "immu"
    QTest::addColumn<QString>("keys"); // see keysThrough
    QTest::addColumn<QString>("told"); // what the first Save says; it then stores nothing. Empty: it stores silently
    QTest::addColumn<QString>("stored"); // what is stored in the end
    const QDate t = QDate::currentDate();
    const QString today = t.toString(Qt::ISODate);
    // A typed month completes the date with today's year and day (January has them all).
    const QString inPart = QDate(t.year(), 1, t.day()).toString(Qt::ISODate);
    const QString stepped = QDate(t.year(), t.month(), std::max(1, t.day() - 1)).toString(Qt::ISODate);
    const QString dayByTab = QDate(2019, 3, t.day()).toString(Qt::ISODate);
    auto inFull = [](const QString &now) { return "was not typed in full: it is now " + now + "."; };
    for (const char *date : {"birth", "start", "stop", "immu"}) {
        const QString d = QString::fromLatin1(date);
        // The birth date may stay empty: it is stored so.
        if (d == "birth") QTest::addRow("%s, tabbed through", date) << d << "T T T T" << "" << "";
        else QTest::addRow("%s, tabbed through", date) << d << "T T T T" << "was empty: it is now today's date." << today;
        QTest::addRow("%s, typed in part", date) << d << "T T k1 T T" << inFull(inPart) << inPart;
        QTest::addRow("%s, day passed by Tab", date) << d << "T k2019 T k3 T T" << inFull(dayByTab) << dayByTab;
        QTest::addRow("%s, typed whole", date) << d << "T k1985 T k6 T k7 T" << "" << "1985-06-07";
        QTest::addRow("%s, stepped", date) << d << "T T T down T" << inFull(stepped) << stepped;
    }
}

void tst_dateTyping::stored()
{
    QFETCH(QString, date);
    QFETCH(QString, keys);
    QFETCH(QString, told);
    QFETCH(QString, stored);
    wind_main *w = start();
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    mDialog::resetLog();
    const QString name = date == "birth" ? "birth date" : date == "immu" ? "date received" : date + " date";
    // The first Save tells what the parts now show and stores nothing; the second stores it, silently.
    QStringList afterFirst, afterSecond;
    auto checkTold = [&] {
        if (told.isEmpty()) {
            QVERIFY2(mDialog::shownLog().isEmpty(), qPrintable(mDialog::shownLog().value(0).text));
            QCOMPARE(afterFirst, QStringList{stored});
            return;
        }
        QCOMPARE(mDialog::shownLog().size(), 1);
        QVERIFY2(mDialog::shownLog().first().text.startsWith("The " + name + " " + told),
                 qPrintable(mDialog::shownLog().first().text));
        QVERIFY2(afterFirst.isEmpty() || afterFirst == QStringList{""}, qPrintable(afterFirst.join(',')));
        QCOMPARE(afterSecond, QStringList{stored});
    };
    if (date == "birth") {
        wind_biod bio;
        bio.show();
        QVERIFY(QTest::qWaitForWindowActive(&bio));
        keysThrough(bio.fld_birth[0], keys);
        bio.fld_contact[1]->setText("555 0100"); // another change, on the Contact page
        const char *read = "select coalesce(bday, '') from gnrl";
        QCOMPARE(bio.saveRecord(), told.isEmpty());
        afterFirst = dbfix::texts(App()->path2Biod(), read).value(0);
        if (!told.isEmpty()) {
            QVERIFY(bio.saveRecord());
            afterSecond = dbfix::texts(App()->path2Biod(), read).value(0);
        }
        checkTold();
        return;
    }
    if (date == "immu") {
        bool ran = false;
        const auto armed = dialogDriver::whenShown<wind_immu>(
            [&](wind_immu *d) {
                d->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(d));
                QTest::keyClicks(d->cmb_immu->lineEdit(), "Rabies");
                d->timr_updt_Action(); // the vaccine enables the date, without waiting for the pass
                QVERIFY(d->fld_idat[0]->isEnabled());
                keysThrough(d->fld_idat[0], keys);
                d->timr_updt_Action(); // the refresh pass, not waited for
                QVERIFY(d->btn_bar[0]->isEnabled());
                d->btn_bar[0]->click();
                afterFirst = dbfix::texts(App()->path2Main(), "select dimm from immu").value(0);
                if (d->isVisible()) {
                    d->btn_bar[0]->click();
                    afterSecond = dbfix::texts(App()->path2Main(), "select dimm from immu").value(0);
                }
                if (d->isVisible()) {
                    App()->prefs()->setValue(QStringLiteral("mflg"), 0);
                    d->btn_bar[1]->click();
                }
            },
            &ran);
        wind_immu().showDetails(4242, w);
        QVERIFY(ran);
        checkTold();
        return;
    }
    w->fld_entry->setText("Flu");
    w->rb_type[1]->click();
    pass(w);
    // The other date lies well before or after.
    (date == "start" ? w->fld_stop : w->fld_start)[0]->setDate(QDate(date == "start" ? 2040 : 1960, 1, 1));
    keysThrough((date == "start" ? w->fld_start : w->fld_stop)[0], keys);
    const QString column = date == "start" ? "sdat" : "edat";
    QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
    afterFirst = entries(column).value(0);
    if (!told.isEmpty()) {
        QTest::mouseClick(w->btn_bar[2], Qt::LeftButton);
        afterSecond = entries(column).value(0);
    }
    checkTold();
}

HALVORN_TEST_MAIN(tst_dateTyping)
#include "tst_dateTyping.moc"
