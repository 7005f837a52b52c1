#include "wind_pwrd.h"

#include "controls/windowShell.h"

#include "controls/rbc_efldPass.h"
#include "core/mDialog.h"
#include "dialogs/dialogShell.h"
#include "store/mRecordKey.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QString wind_pwrd::kWrongPassword =
    QStringLiteral("That is not the password for %NOM%.  Type it again, or press Cancel.");

wind_pwrd::wind_pwrd(QWidget *parent) : QDialog(parent, windowShell::fixedFrame(Qt::Sheet))
{
    setObjectName(QStringLiteral("wind_pwrd"));
    setWindowTitle(QStringLiteral("Confirm Change"));
    setSizeGripEnabled(false);

    auto *body = new QWidget(this);
    body->setFixedSize(360, 125);
    // Every text of the prompt is in the system font at size 11.
    QFont font = body->font();
    font.setPointSize(11);
    body->setFont(font);
    // No bar of its own: the bar's items reach the prompt by their keys.
    QVBoxLayout *lay = dialogShell::layout(this, body->size());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(body);

    static const char *const labels[] = {"Enter the password for %NOM%", "Reenter the password"};
    for (int i = 0; i < 2; ++i) {
        auto *l = new QLabel(QString::fromLatin1(labels[i]), body);
        l->setObjectName(QStringLiteral("lbl_dialog_%1").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(5, i == 0 ? 15 : 45, 180, 20); // right edge at 185, room for the name
        lbl_dialog[i] = l;
    }
    for (int i = 0; i < 2; ++i) {
        auto *f = new rbc_efldPass(body);
        f->setObjectName(QStringLiteral("fld_pass_%1").arg(i));
        f->setGeometry(195, i == 0 ? 13 : 45, 150, 22);
        f->on_coreChanged.bind(this, &wind_pwrd::fld_pass_coreChanged);
        fld_pass[i] = f;
    }
    static const char *const captions[] = {"Confirm", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(captions[i]), body);
        b->setObjectName(QStringLiteral("btn_bar_%1").arg(i));
        b->setGeometry(i == 0 ? 265 : 175, 85, 80, 20);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { btn_bar_Action(i); });
        btn_bar[i] = b;
    }
    btn_bar[0]->setDefault(true);
    btn_bar[0]->setEnabled(false);
    windowShell::tabOrder({fld_pass[0], fld_pass[1], btn_bar[1], btn_bar[0]});

    timr_updt = windowShell::refreshTimer(
        this, [this] { timr_updt_Action(); }, 100);
}

wind_pwrd::~wind_pwrd()
{
    if (!pPwd.isEmpty()) pPwd.fill('\0');
}

void wind_pwrd::prompt(QWidget *parent, const QString &name)
{
    if (name.isEmpty()) return;
    m_name = name;
    lbl_dialog[0]->setText(mRecordKey::fill(lbl_dialog[0]->text(), QStringLiteral("%NOM%"), name));
    fld_pass[0]->setFocus();
    // Enabled from the start as after any edit: two empty fields agree, so an
    // account whose password is empty can be confirmed too.
    timr_updt_Action();
    dialogShell::runWithin(this, parent);
}

void wind_pwrd::fld_pass_coreChanged() { timr_updt->start(); }

void wind_pwrd::timr_updt_Action() { btn_bar[0]->setEnabled(fld_pass[1]->confirm(fld_pass[0]->text())); }

void wind_pwrd::btn_bar_Action(int index)
{
    if (index == 0) {
        // Return presses the default button only while it is enabled.
        if (!btn_bar[0]->isEnabled()) return;
        const QByteArray typed = fld_pass[0]->password();
        QString unread;
        if (m_check && !m_check(typed, unread)) {
            // Refused: the prompt stays, told why, for another try.
            const QString told =
                unread.isEmpty() ? mRecordKey::fill(kWrongPassword, QStringLiteral("%NOM%"), m_name)
                                 : QStringLiteral("The password for %1 could not be checked. %2").arg(m_name, unread);
            mDialog::show(this, mDialog::Icon::Caution, windowTitle(), told, {}, {QStringLiteral("OK")}, false);
            for (rbc_efldPass *f : fld_pass) f->setText(QString());
            fld_pass[0]->setFocus();
            return;
        }
        pPwd = typed;
        done(QDialog::Accepted);
    } else if (index == 1) {
        pPwd.clear();
        done(QDialog::Rejected);
    }
}

void wind_pwrd::reject()
{
    // Escape presses "Cancel".
    pPwd.clear();
    QDialog::reject();
}
