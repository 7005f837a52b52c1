#pragma once
// "Confirm Change": the small sheet that asks for the password of a named
// account twice and hands out the MD5 digest of what was confirmed. The
// caller compares the digest with the account's; a caller that gives a check
// (setCheck) keeps the prompt open after a password the check refuses, tells
// the person (a wrong password, or why the password could not be checked) and
// lets them type again or cancel.
//
// The caller makes a new prompt for every question, calls prompt() with its
// window and the account's login name, then reads password().
#include <QByteArray>
#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class rbc_efldPass;

class wind_pwrd : public QDialog {
    Q_OBJECT
public:
    explicit wind_pwrd(QWidget *parent = nullptr);
    ~wind_pwrd() override;

    // Shows the prompt modally within `parent` for the account `name` and
    // returns when it has closed. An empty name shows nothing.
    virtual void prompt(QWidget *parent, const QString &name);
    // The digest (16 raw bytes) of the confirmed password; empty after Cancel
    // or when the prompt was never shown.
    virtual QByteArray password() const { return pPwd; }
    // Confirm accepts only a digest the check answers true for. A check that
    // could not tell (the users file can't be read) answers false and sets
    // `unread` to why, in words: that is told, never a wrong password.
    using Check = std::function<bool(const QByteArray &typed, QString &unread)>;
    void setCheck(Check check) { m_check = std::move(check); }
    static const QString kWrongPassword; // "That is not the password for %NOM%. ..."

    // Handlers.
    virtual void fld_pass_coreChanged();
    virtual void btn_bar_Action(int index); // 0 "Confirm", 1 "Cancel"
    virtual void timr_updt_Action();

    // The controls, named as their objectName.
    QLabel *lbl_dialog[2] = {};
    rbc_efldPass *fld_pass[2] = {};
    QPushButton *btn_bar[2] = {}; // 0 "Confirm", 1 "Cancel"
    QTimer *timr_updt = nullptr;

    void reject() override;

private:
    QByteArray pPwd;
    QString m_name;
    Check m_check;
};
