#pragma once
// The immunisation button of the journal editor (btn_immu), "Immunization...":
// a press opens the immunisation details of the entry in the editor, modally
// within the journal window; the journal window enables it only for an entry
// of the immunisation category. The record is the entry's row of the
// immunisation table, found and deleted by the entry's key and the owner.
//
// How a record made for a new entry follows it: see rbc_bbtnLog.
#include "rbc_bbtnLog.h"

class rbc_bbtnImmu : public rbc_bbtnLog {
    Q_OBJECT
public:
    explicit rbc_bbtnImmu(QWidget *parent = nullptr);

    // A press: the details dialog for the entry's key.
    virtual void Event_Action();

protected:
    bool db_hasRecord(qint32 key) override;
    void db_opsDelete(qint32 key) override;
};
