#pragma once
// The Go To Line dialog: asks for a 1-based line number of the journal list.
//
// Use: wind_goto dlg(window); dlg.setRow(selectedRow); dlg.exec(); then
// targetRow(): the typed number, or kNoLine after Cancel (keep the selection).
#include <QDialog>

class QLabel;
class QPushButton;
class rbc_efldCore;

class wind_goto : public QDialog {
    Q_OBJECT
public:
    // What targetRow answers when the dialog was cancelled.
    static constexpr qint32 kNoLine = -1;

    explicit wind_goto(QWidget *parent = nullptr);

    // The list's selected row (0-based, -1 for none): the field shows it as a
    // line number (at least 1), selected, and "Go To" becomes enabled.
    void setRow(qint32 row);
    // The number in the field when "Go To" was pressed (0 and up, at most the
    // largest 32-bit number); kNoLine until then and after Cancel.
    qint32 targetRow() const { return pRow; }

    // Controls.
    QLabel *lbl_goto = nullptr;
    rbc_efldCore *fld_goto = nullptr;
    QPushButton *btn_bar[2] = {};

    // Handlers. fld_goto_KeyDown: true swallows the typed key.
    bool fld_goto_KeyDown(const QString &key, bool commandHeld);
    void fld_goto_coreChanged();
    void btn_bar_Action(int index);

    // The leading decimal digits of a text as a number, 0 without any,
    // limited to the largest 32-bit number.
    static qint32 leadingDigits(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint32 pRow = kNoLine;
};
