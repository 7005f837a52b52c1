/*
 * Keeps a folder path and mirrors it in the preview field. The path comes from the dialog in
 * Event_Action or from code through setLocation, and both clean it before storing. Opening only
 * displays the default folder, so location() stays empty until a folder is chosen or set.
 */
#include "rbc_bbtnDir.h"

#include "rbc_efldBase.h"

#include "core/kvJL_core.h"
#include "core/mSystemDialog.h"

#include <QDir>

rbc_bbtnDir::rbc_bbtnDir(QWidget *parent) : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, [this] { Event_Action(); });
}

void rbc_bbtnDir::open()
{
    if (m_opened) return;
    // Set before the call, so that a nested or later show does not run Event_Open again.
    m_opened = true;
    Event_Open();
}

void rbc_bbtnDir::showEvent(QShowEvent *event)
{
    open();
    QToolButton::showEvent(event);
}

void rbc_bbtnDir::Event_Open()
{
    // A folder set before the open (setLocation) stays the one shown.
    if (!pPth.isEmpty()) return;
    const QString start = pathDefault();
    if (start.isEmpty()) return;
    if (rbc_efldBase *preview = pathPreview()) preview->setString(QDir(start).absolutePath());
}

void rbc_bbtnDir::Event_Action()
{
    mSystemDialog::Request r;
    r.title = QStringLiteral("Change the directory");
    r.accept = QStringLiteral("Select");
    r.start = pathDefault();
    if (r.start.isEmpty()) r.start = kvJL_core::documentsLocation();
    r.prompt = pathPrompt();
    if (r.prompt.isEmpty()) r.prompt = defaultPrompt();

    const QString chosen = mSystemDialog::chooseFolder(window(), r);
    if (chosen.isEmpty()) return;
    pPth = QDir::cleanPath(QDir(chosen).absolutePath());
    if (rbc_efldBase *preview = pathPreview()) {
        preview->setString(pPth);
        // Comes after pPth and the preview are set, so a handler that reads location() gets the
        // new folder.
        pathChanged();
    }
}

QString rbc_bbtnDir::location() const { return pPth; }

void rbc_bbtnDir::setLocation(const QString &text)
{
    if (text.isEmpty() || !QDir::isAbsolutePath(text)) return;
    // For example, "/a/b/../c" is kept as "/a/c".
    pPth = QDir::cleanPath(text);
    if (rbc_efldBase *preview = pathPreview()) preview->setString(pPth);
}
