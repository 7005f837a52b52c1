#pragma once
// The folder chooser: a button that lets the user choose a folder in the
// folder dialog, keeps it, shows its absolute path in the preview field its
// window names, and hands it over as a saved-location text.
//
// The saved-location text is the folder's absolute, cleaned path; the
// preferences "xpth" and "spth" keep that form.
//
// `rbc_bbtnDir::on_pathPreview` answers any text field (`rbc_efldBase *`), one-line or multi-line.
#include "core/Hook.h"

#include <QString>
#include <QToolButton>

class rbc_efldBase;

class rbc_bbtnDir : public QToolButton {
    Q_OBJECT
public:
    explicit rbc_bbtnDir(QWidget *parent = nullptr);

    // Answered by the window: the preview field, the folder the dialog starts
    // in (empty: Documents), the dialog's prompt (empty: "Choose a new
    // directory"), and the notice that the user chose a folder.
    Hook<rbc_efldBase *()> on_pathPreview;
    Hook<QString()> on_pathDefault;
    Hook<QString()> on_pathPrompt;
    Hook<void()> on_pathChanged;

    // A click: the folder dialog.
    virtual void Event_Action();
    // The opening (run once, by the first show or by code): the preview shows
    // the starting folder while the button has no folder of its own.
    virtual void Event_Open();
    void open();

    // The saved-location text of the button's folder; empty while it has none.
    virtual QString location() const;
    // An absolute folder path becomes the button's folder and is shown in the
    // preview; an empty or relative text changes nothing. No pathChanged.
    virtual void setLocation(const QString &text);

    static QString defaultPrompt() { return QStringLiteral("Choose a new directory"); }
    // The folder dialog (core/mSystemDialog, chooseFolder) is titled
    // "Change the directory", with the accept button "Select".

protected:
    // Events.
    virtual rbc_efldBase *pathPreview() { return on_pathPreview(); }
    virtual QString pathDefault() { return on_pathDefault(); }
    virtual QString pathPrompt() { return on_pathPrompt(); }
    virtual void pathChanged() { on_pathChanged(); }

    void showEvent(QShowEvent *event) override;

private:
    QString pPth;
    bool m_opened = false;
};
