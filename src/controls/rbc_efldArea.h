#pragma once
// The multi-line text field: the one-line field's change event, lock, undo
// and Edit menu (rbc_efldBase) on a text area.
#include "rbc_efldBase.h"

#include <QPlainTextEdit>

class rbc_efldArea : public QPlainTextEdit, public rbc_efldBase {
    Q_OBJECT
public:
    explicit rbc_efldArea(QWidget *parent = nullptr);
    using rbc_efldBase::setString;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The middle button's paste goes through pasteText, at the place clicked.
    void mouseReleaseEvent(QMouseEvent *event) override;

    QString fieldText() const override { return toPlainText(); }
    void assignText(const QString &text) override { setPlainText(text); }
    int selStart() const override;
    int selLength() const override;
    QString selText() const override;
    void select(int start, int length) override;
    void replaceSelection(const QString &text) override;
    bool fieldReadOnly() const override { return isReadOnly(); }
};
