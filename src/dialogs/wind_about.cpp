/*
 * Shows a fixed column of centred texts and closes on a click. The constructor builds the labels
 * from a table that leaves rows 2 and 3 blank, and Event_Open then fills those with the version
 * texts and sets the title. Two paths here lead to close: a mouse press followed by its release,
 * and a menu command that menuAction hands to _mi_file_Action.
 */
#include "wind_about.h"

#include "controls/windowShell.h"

#include "store/mRecordKey.h"
#include "dialogShell.h"

#include <QAction>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
const QString kProduct = QStringLiteral("Halvorn");
const QString kVersion = QStringLiteral("0.1");
} // namespace

wind_about::wind_about(QWidget *parent)
    : QDialog(parent, windowShell::kFixedFrame | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("wind_about"));
    auto *lay = dialogShell::layout(this, QSize(240, 250));
    struct Row {
        QString text;
        int points;
        bool bold;
    };
    // A row's position is its index in lbl_about. Event_Open and the addWidget calls below use
    // these numbers directly, so a row that is moved or added must be followed there.
    const Row rows[5] = {{kProduct, 30, false},
                         {QStringLiteral("A Brondwick Project"), 12, false},
                         {QString(), 12, false},
                         {QString(), 12, false},
                         {QStringLiteral("CLICK TO CLOSE THIS WINDOW"), 11, true}};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(rows[i].text, this);
        l->setObjectName(QStringLiteral("lbl_about_%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(205);
        QFont f = l->font();
        f.setPointSize(rows[i].points);
        f.setBold(rows[i].bold);
        l->setFont(f);
        lbl_about[i] = l;
    }
    sep_about = dialogShell::separator(this, QStringLiteral("sep_about"));
    sep_about->setFixedWidth(200);
    lay->addWidget(lbl_about[0], 0, Qt::AlignHCenter);
    lay->addWidget(lbl_about[1], 0, Qt::AlignHCenter);
    lay->addWidget(sep_about, 0, Qt::AlignHCenter);
    lay->addWidget(lbl_about[2], 0, Qt::AlignHCenter);
    lay->addWidget(lbl_about[3], 0, Qt::AlignHCenter);
    lay->addSpacing(24);
    lay->addWidget(lbl_about[4], 0, Qt::AlignHCenter);
    // Comes last because it writes into labels 2 and 3, which must exist by now. Called from a
    // constructor, it runs this class's version even when a derived class overrides it.
    Event_Open();
}

QString wind_about::shortVersion() { return kVersion; }

QString wind_about::longVersion()
{
    // Gives "Halvorn 0.1 (Qt ...)", where the Qt number is that of the headers the program was
    // compiled with, not of the library loaded at run time.
    return kProduct + QStringLiteral(" ") + kVersion + QStringLiteral(" (Qt ") + QStringLiteral(QT_VERSION_STR)
           + QStringLiteral(")");
}

void wind_about::Event_Open()
{
    lbl_about[2]->setText(longVersion());
    lbl_about[3]->setText(shortVersion());
    setWindowTitle(mRecordKey::fill(QStringLiteral("About %NOM%"), QStringLiteral("%NOM%"), kProduct));
}

void wind_about::Event_EnableMenuItems()
{
    if (QAction *a = mi_file(6)) a->setEnabled(true);
}

bool wind_about::_mi_file_Action(int index)
{
    if (index != 6) return false;
    close();
    return true;
}

bool wind_about::menuAction(const QString &name, int index)
{
    if (name == QLatin1String("mi_file")) return _mi_file_Action(index);
    return false;
}

void wind_about::mousePressEvent(QMouseEvent *event)
{
    // The window takes the click; it closes when the button is released.
    m_pressed = true;
    event->accept();
}

void wind_about::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release counts only after a press this window received, so letting go of a button that was
    // pressed elsewhere does not close it. Clearing the flag first lets one press close the window
    // once.
    if (!m_pressed) return;
    m_pressed = false;
    close();
}
