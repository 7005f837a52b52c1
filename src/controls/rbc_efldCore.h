#pragma once
// The one-line text field every edit field of the program is made from.
// See rbc_efldBase for its change event, lock, undo and Edit menu.
#include "rbc_efldBase.h"

#include <QLineEdit>

#include <algorithm>

class rbc_efldCore : public QLineEdit, public rbc_efldBase {
    Q_OBJECT
public:
    explicit rbc_efldCore(QWidget *parent = nullptr);

    // setString replaces QLineEdit::setText for code that fills the field.
    using rbc_efldBase::setString;

    // The length limit, kept by the field itself (the line edit's own would
    // cut a paste silently): see rbc_efldBase. 0 or less: none.
    void setMaxLength(int length) { m_limit = std::max(0, length); }
    int maxLength() const { return m_limit > 0 ? m_limit : QLineEdit::maxLength(); }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The middle button's paste goes through pasteText.
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The line's own contextual menu; its Paste pastes as the Edit menu does.
    void contextMenuEvent(QContextMenuEvent *event) override;

    QString fieldText() const override { return text(); }
    void assignText(const QString &text) override { setText(text); }
    int selStart() const override;
    int selLength() const override { return int(selectedText().size()); }
    QString selText() const override { return selectedText(); }
    void select(int start, int length) override;
    void replaceSelection(const QString &text) override;
    bool fieldReadOnly() const override { return isReadOnly(); }
    int fieldLimit() const override { return m_limit; }
    // A field with a validator takes digits only (every validator of the
    // program is one of digit places).
    QString fieldRule(const QString &after) const override;

private:
    int m_limit = 0;
};
