#pragma once
// The login window: a person picks or types a login name and a password to
// start a session (page 0), creates an account (pages 1 and 2) or sets a new
// password after answering the account's security question (page 3). It
// gathers its controls and asks the accounts module (store/mAccount.h). The
// refresh timer recomputes the buttons of the page shown.
//
// Recovery acts on the account that "?" found, whose enciphered texts are
// re-enciphered under the new password before the new digest is stored; an
// answer that is blank never unlocks it. A new account never gets an id that
// still owns rows in any file. An account is left without a password (at
// Finish, at "Change") only after the person said so. A new account the file
// refused to store keeps its pages as filled.
#include "records/rbc_windData.h"

#include <QByteArray>
#include <QMap>

class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class rbc_cmboLogn;
class rbc_efldCore;
class rbc_efldPass;
class rbc_popmSQry;

class wind_logn : public rbc_windData {
    Q_OBJECT
public:
    explicit wind_logn(QWidget *parent = nullptr);
    ~wind_logn() override;

    // Handlers; an array's handler tells its members apart by index.
    virtual void fld_user_coreSelected();
    virtual void fld_user_coreChanged();
    virtual void fld_password_coreChanged();
    virtual void btn_sqry_Action(int index);  // 0 "?", 1 "Submit", 2 "Change"
    virtual void btn_login_Action(int index); // 0 "Enter", 1 "Quit", 2 "New User"
    virtual void fld_new_coreChanged(int index);
    virtual void btn_new_Action(int index); // 0 "Next", 1/4/5 "Cancel", 2 "Finish", 3 "Previous"
    virtual void fld_newPass_coreChanged(int index);
    virtual void timr_updt_Action();
    virtual void fld_chgPass_coreChanged(int index);

    // The controls, addressed by name and member index (null for no member).
    QStackedWidget *page_login() const { return m_pages; }
    QLabel *lbl_login(int i) const { return m_lbl.value(i); }
    QGroupBox *grp_login(int i) const { return m_grp.value(i); }
    rbc_cmboLogn *fld_user() const { return m_user; }
    rbc_efldPass *fld_password() const { return m_password; }
    QToolButton *btn_sqry(int i) const { return m_sqry.value(i); }
    QPushButton *btn_login(int i) const { return m_login.value(i); }
    rbc_efldCore *fld_new(int i) const { return m_new.value(i); }
    rbc_efldPass *fld_newPass(int i) const { return m_newPass.value(i); }
    rbc_popmSQry *pop_sqry() const { return m_popSqry; }
    rbc_efldPass *fld_chgPass(int i) const { return m_chgPass.value(i); }
    QPushButton *btn_new(int i) const { return m_btnNew.value(i); }
    QTimer *timr_updt() const { return m_timer; }
    // Why the start's automatic login did not happen, or that it waits for
    // the keyring (hidden when there is nothing to say).
    QLabel *lbl_auto = nullptr;
    // On the recovery page, why "Change" is disabled: the rule the new
    // password does not meet (hidden while it can be pressed).
    QLabel *lbl_rule = nullptr;
    // Failed login attempts since the window opened.
    int failedAttempts() const { return pTry; }

protected:
    QString dataPath() override;
    void dataOpen() override;
    void dataMenuEnable() override;
    // The window has no close box: a close asked for by the window system is
    // refused, so the program never runs on without a window.
    void closeEvent(QCloseEvent *event) override;

private:
    // The account id the name and password stand for, or 0; `unread` tells
    // why when the users file could not be read (empty when it was read).
    qint32 login_checkLogin(const QString &name, const QByteArray &password, QString &unread);
    // What came of Finish: `made` gets the login name of an account that was
    // made; NoName and NotStored keep the page for another try (a login name of
    // blanks alone; a write the file refused, told with its cause).
    enum class Creation { Made, Refused, NoName, NotStored };
    Creation login_create(QString *made);
    // Asks before an account is left without a password (Cancel the default).
    bool leaveWithoutPassword(const QString &name);
    // Whether "?" may be pressed for the name: it has a question, or the users
    // file could not be read (pressed, it tells why).
    bool login_sqryEnable(const QString &name);
    // `unread` tells why the question could not be read (then pSqry stays 0).
    void login_sqryPrep(const QString &name, QString *unread = nullptr);
    // `unread` tells why the answer could not be checked (then false).
    bool login_sqryCheck(const QString &name, const QString &answer, QString *unread = nullptr);
    // False when nothing was stored; `failure` then holds what to tell when the
    // data files refused the write (empty when there is nothing to tell).
    bool login_sqryChange(const QString &name, const QByteArray &password, QString &failure);
    void showPage(int page, QWidget *focus, bool refresh);
    void showRule(const QString &rule);
    // Return presses the page's default button, Escape its cancel button.
    void pressDefault();
    void pressCancel();
    void showAutoLoginNote();

    int pTry = 0;
    // The account that "?" found for recovery; 0 for none.
    qint32 pSqry = 0;

    QStackedWidget *m_pages = nullptr;
    QMap<int, QLabel *> m_lbl;
    QMap<int, QGroupBox *> m_grp;
    rbc_cmboLogn *m_user = nullptr;
    rbc_efldPass *m_password = nullptr;
    QMap<int, QToolButton *> m_sqry;
    QMap<int, QPushButton *> m_login;
    QMap<int, rbc_efldCore *> m_new;
    QMap<int, rbc_efldPass *> m_newPass;
    rbc_popmSQry *m_popSqry = nullptr;
    QMap<int, rbc_efldPass *> m_chgPass;
    QMap<int, QPushButton *> m_btnNew;
    QTimer *m_timer = nullptr;
};
