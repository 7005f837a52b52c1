/*
 * Asks for a line number and keeps it in pRow for the caller to read after the dialog closes. Key
 * presses in the field pass through eventFilter, which lets digits and editing keys in and
 * swallows the others with a beep. Each change of the text enables or disables "Go To", and
 * pressing that button converts the text with leadingDigits.
 */
#include "wind_goto.h"

#include "controls/windowShell.h"

#include "controls/rbc_efldCore.h"
#include "core/mDialog.h"
#include "dialogShell.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

wind_goto::wind_goto(QWidget *parent) : QDialog(parent, windowShell::kFixedFrame)
{
    setObjectName(QStringLiteral("wind_goto"));
    setWindowTitle(QStringLiteral("Go To Line"));
    auto *lay = dialogShell::layout(this, QSize(210, 85));

    auto *row = new QHBoxLayout;
    lbl_goto = dialogShell::label(this, QStringLiteral("lbl_goto"), QStringLiteral("Line"));
    fld_goto = new rbc_efldCore(this);
    fld_goto->setObjectName(QStringLiteral("fld_goto"));
    fld_goto->setFixedWidth(110);
    QFont f = fld_goto->font();
    f.setPointSize(12);
    fld_goto->setFont(f);
    // The handler uses btn_bar[0], so the field must stay unchanged until buttonPair has made the
    // buttons.
    fld_goto->on_coreChanged.bind(this, &wind_goto::fld_goto_coreChanged);
    fld_goto->installEventFilter(this);
    row->addWidget(lbl_goto, 1);
    row->addWidget(fld_goto);
    lay->addLayout(row);
    lay->addStretch(1);
    lay->addLayout(dialogShell::buttonPair(this, QStringLiteral("btn_bar"), QStringLiteral("Go To"), btn_bar,
                                           [this](int i) { btn_bar_Action(i); }));
    // The field starts empty and no change has been announced yet, so the button's first state is
    // set by hand.
    btn_bar[0]->setEnabled(false);

    windowShell::tabOrder({fld_goto, btn_bar[1], btn_bar[0]});
}

void wind_goto::setRow(qint32 row)
{
    const qint64 n = qint64(qMax(row, 0)) + 1;
    // Set as typing is, so that "Go To" is enabled by the change.
    fld_goto->setText(QString::number(n));
    fld_goto->selectAll();
}

bool wind_goto::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fld_goto && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString key = rbc_efldBase::keyText(ke);
        // Keys without a character (modifiers, Home, End) and the focus keys pass.
        if (key.isEmpty() || ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) return false;
        return fld_goto_KeyDown(key, ke->modifiers().testFlag(Qt::ControlModifier));
    }
    return QDialog::eventFilter(watched, event);
}

bool wind_goto::fld_goto_KeyDown(const QString &key, bool commandHeld)
{
    if (key.size() == 1 && key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('9')) return false;
    // With Ctrl held the letter is lowered first, so that Shift or Caps Lock makes no difference
    // to the test.
    if (rbc_efldBase::isControl(commandHeld ? key.toLower() : key, commandHeld)) return false;
    mDialog::beep();
    return true;
}

void wind_goto::fld_goto_coreChanged() { btn_bar[0]->setEnabled(fld_goto->hasString()); }

void wind_goto::btn_bar_Action(int index)
{
    if (index == 0) {
        // Stored before accept, which ends the modal run, after which the caller reads targetRow.
        // The key filter sees only key presses, so the text may still hold other characters;
        // leadingDigits stops at the first of them.
        pRow = leadingDigits(fld_goto->text());
        accept();
    } else if (index == 1) {
        reject();
    }
}

qint32 wind_goto::leadingDigits(const QString &text)
{
    qint64 n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        n = n * 10 + (c.unicode() - '0');
        // Checked after each digit, so n never exceeds 2147483647 before the next multiplication
        // and the 64-bit value cannot overflow however long the text is. "12a3" gives 12, and
        // "9999999999" gives 2147483647.
        if (n > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    }
    return qint32(n);
}
