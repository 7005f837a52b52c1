#pragma once
// The multi-line note field with its own find and replace.
//
// It keeps a searchSettings record ("find" and "rplc") for its life, edits it
// in the Search and Replace dialog (command "find"), and searches forwards
// ("next": from the end of the selection, starting over at the beginning only
// when nothing follows the selection) and backwards ("prev": never wrapping),
// replaces the selection ("rplc") or every occurrence ("rpla"), letter case
// ignored throughout. The window's buttons send the commands with signal()
// and are enabled from canFind() and canReplace(); with the command key the
// field takes f, ], [, r and = itself, and it has its own contextual menu.
// After every command, whether a button or a key sent it, the field raises
// searchDone, so the window enables its buttons for the texts now stored.
#include "rbc_efldArea.h"

#include "store/Dictionary.h"

#include <functional>
#include <memory>

class QAction;
class QMenu;

class rbc_efldText : public rbc_efldArea {
    Q_OBJECT
public:
    explicit rbc_efldText(QWidget *parent = nullptr);

    // A search command has run (the find texts or the selection may be new).
    Hook<void()> on_searchDone;

    // The contextual items' tags (controls/contextMenu.h).
    enum MenuItem { ItemCopy, ItemCut, ItemSelectAll, ItemSelectNone, ItemPaste };
    // Fills the contextual menu; true.
    virtual bool Event_ConstructContextualMenu(QMenu *base, int x, int y);
    // Carries out a contextual item, known by its tag; true when done.
    virtual bool Event_ContextualMenuAction(QAction *item);
    // A key typed with the command key held (lower case); every such key is consumed.
    virtual bool Event_KeyDown(const QString &key);
    // Makes the search settings, both texts empty.
    virtual void Event_Open();
    // "find", "next", "prev", "rplc" or "rpla"; any other word does nothing.
    virtual void signal(const QString &command);
    // The field holds text and there is a text to find.
    virtual bool canFind() const;
    // canFind() and a replacement text that is not empty.
    virtual bool canReplace() const;

    // The record as the field holds it now (the dialog changes it in place).
    std::shared_ptr<Dictionary> searchSettings() const { return pArg; }

    // Edits a search record in the Search and Replace dialog over `window`; answers
    // the record the dialog left (null when none). The dialogs layer installs it.
    using SearchEditor = std::function<std::shared_ptr<Dictionary>(const std::shared_ptr<Dictionary> &, QWidget *)>;
    static void setSearchEditor(SearchEditor editor);

protected:
    // Event.
    virtual void searchDone() { on_searchDone(); }

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // direction 2 forwards, 1 backwards.
    void srch_find(int direction, const QString &find);
    // mode 3 the selection, 4 every occurrence.
    void srch_rplc(int mode, const QString &find, const QString &replacement);
    std::shared_ptr<Dictionary> srch_args() const { return pArg; }

    std::shared_ptr<Dictionary> pArg;
};
