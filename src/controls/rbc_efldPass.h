#pragma once
// The password field: masked, never copied, cut or pasted (also not by drag,
// the context menu or the selection clipboard); hands out only the digest.
#include "rbc_efldCore.h"

class rbc_efldPass : public rbc_efldCore {
    Q_OBJECT
public:
    explicit rbc_efldPass(QWidget *parent = nullptr);

    virtual void Event_Open();
    // True when the text is empty or holds at least 8 characters.
    virtual bool isValid() const;
    // The MD5 digest of the text's UTF-8 bytes: 16 raw bytes.
    virtual QByteArray password() const;
    // True when `text` equals the field's text exactly.
    virtual bool confirm(const QString &text) const;

protected:
    bool coreNoCopy() override { return Event_coreNoCopy(); }
    virtual bool Event_coreNoCopy() { return true; }
    void mouseReleaseEvent(QMouseEvent *event) override;
};
