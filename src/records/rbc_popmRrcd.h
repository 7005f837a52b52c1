#pragma once
// Keyed pop-ups: pop-up menus whose rows stand for integer keys, so that a
// window stores and restores a key rather than a row or its text.
//
// A subclass gives its rows as a keyed list (rcrdList: items separated by "%";
// the key of an item is its 1-based position; an item holding "!" is not shown
// but keeps its position) or, answering rcrdList with an empty text, fills the
// rows itself in rcrdInit. Each row keeps its key as item data (a row without
// one, such as a separator, reads as 0).
//
// The pop-up opens once, through open(): the fixed lists below open as they
// are made; a subclass of the base calls open() at the end of its own
// constructor. Opening builds the rows, shows the rcrdDefault row and takes its
// key as the previous key.
//
// A pop-up whose key is a fact about the person (the bio sheet's marital
// status, blood group and the contact's relation) has an empty first row, key
// 0, "not given" (rcrdNone): it opens on it, key 0 (a sheet never saved) shows
// it, and the person can choose it again to take a choice back (Home, say).
// The others show their default row for key 0 (a stored export format 0 shows
// CSV).
//
// A user's choice raises rcrdChanged (the owning window binds
// on_rcrdChanged) while prevKey still gives the key shown before it; the
// previous key follows afterwards. setKey and setChoice raise nothing.
#include "controls/rbc_popmCore.h"

class rbc_popmRrcd : public rbc_popmCore {
    Q_OBJECT
public:
    explicit rbc_popmRrcd(QWidget *parent = nullptr);

    // Builds the rows once; later calls do nothing.
    void open();
    bool isOpen() const { return m_opened; }

    // The key of the chosen row; 0 when no row is chosen.
    virtual qint32 getKey() const;
    // Shows the row of a stored key without raising an event: key 0 shows the
    // default row (the empty row where rcrdNone); a key no row carries leaves the
    // shown row. The previous key takes the given key in every case.
    virtual void setKey(qint32 key);
    // The row that carries a key (separators carry none); -1 when none does.
    int rowOfKey(qint32 key) const;

    // The answer to the base's change event: a user's choice.
    void coreChanged() override;

    // ---- events ------------------------------------------------------------
    // A user's choice, raised before the previous key follows it.
    virtual void rcrdChanged() { on_rcrdChanged(); }
    Hook<void()> on_rcrdChanged;

protected:
    virtual void Event_Open();
    virtual qint32 prevKey() const { return pOld; }

    // Events answered by the subclass.
    // The 0-based index of the row shown by default (clamped to the rows).
    virtual int rcrdDefault() { return 0; }
    // Fill the rows; raised when rcrdList gives an empty text.
    virtual void rcrdInit() {}
    // The keyed list.
    virtual QString rcrdList() { return {}; }
    // True when key 0 means "never given" and shows no row instead of the default one.
    virtual bool rcrdNone() const { return false; }

    // Adds a row tagged with its key.
    void addKeyed(const QString &text, qint32 key);
    // Shows the default row (or the empty one, rcrdNone) under the lock.
    void showDefault();

private:
    qint32 pOld = 0;
    bool m_opened = false;
};

// A pop-up of a fixed keyed list, opened as it is made; default row 0, or the
// empty row "not given" when `none` is Unchosen::ShowsNone.
enum class Unchosen { ShowsDefault, ShowsNone };
class rbc_popmList : public rbc_popmRrcd {
    Q_OBJECT
public:
    rbc_popmList(const QString &list, QWidget *parent, Unchosen none = Unchosen::ShowsDefault);

protected:
    QString rcrdList() override { return m_list; }
    bool rcrdNone() const override { return m_none == Unchosen::ShowsNone; }

private:
    QString m_list;
    Unchosen m_none;
};

// The account's security question (keys 1 to 13).
class rbc_popmSQry : public rbc_popmList {
    Q_OBJECT
public:
    static const QString kList;
    explicit rbc_popmSQry(QWidget *parent = nullptr) : rbc_popmList(kList, parent) {}
};

// The export format: 1 CSV, 2 iCal, 3 HTML, 4 XML.
class rbc_popmFrmt : public rbc_popmList {
    Q_OBJECT
public:
    static const QString kList;
    explicit rbc_popmFrmt(QWidget *parent = nullptr) : rbc_popmList(kList, parent) {}
};

// The relation of a contact: 1 Spouse, 2 Parent, 3 Relative, 4 Legal; 0 none (the empty row).
class rbc_popmRefr : public rbc_popmList {
    Q_OBJECT
public:
    static const QString kList;
    explicit rbc_popmRefr(QWidget *parent = nullptr) : rbc_popmList(kList, parent, Unchosen::ShowsNone) {}
};

// The blood group: 1 O, 2 A, 3 B, 4 AB; 0 none (the empty row).
class rbc_popmBlood : public rbc_popmList {
    Q_OBJECT
public:
    static const QString kList;
    explicit rbc_popmBlood(QWidget *parent = nullptr) : rbc_popmList(kList, parent, Unchosen::ShowsNone) {}
};

// The marital status: 1 Single to 6 Divorced; 0 none (the empty row).
class rbc_popmMarital : public rbc_popmList {
    Q_OBJECT
public:
    static const QString kList;
    explicit rbc_popmMarital(QWidget *parent = nullptr) : rbc_popmList(kList, parent, Unchosen::ShowsNone) {}
};
