#include "rbc_bbtnDir.h"

#include "rbc_efldBase.h"

#include "core/kvJL_core.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace {
rbc_bbtnDir::Chooser g_chooser;

QString showDialog(QWidget *parent, const rbc_bbtnDir::Request &r)
{
    QFileDialog dlg(parent, r.title, r.start);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // The platform's own dialogs have no place for a prompt.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setLabelText(QFileDialog::Accept, r.accept);
    if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout())) {
        auto *label = new QLabel(r.prompt, &dlg);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dlg.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().constFirst();
}
} // namespace

void rbc_bbtnDir::setChooser(Chooser chooser) { g_chooser = std::move(chooser); }

rbc_bbtnDir::rbc_bbtnDir(QWidget *parent)
    : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, [this] { Event_Action(); });
}

void rbc_bbtnDir::open()
{
    if (m_opened) return;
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
    Request r;
    r.title = QStringLiteral("Change the directory");
    r.accept = QStringLiteral("Select");
    r.start = pathDefault();
    if (r.start.isEmpty()) r.start = kvJL_core::documentsLocation();
    r.prompt = pathPrompt();
    if (r.prompt.isEmpty()) r.prompt = defaultPrompt();

    const QString chosen = g_chooser ? g_chooser(r) : showDialog(window(), r);
    if (chosen.isEmpty()) return;
    pPth = QDir::cleanPath(QDir(chosen).absolutePath());
    if (rbc_efldBase *preview = pathPreview()) {
        preview->setString(pPth);
        pathChanged();
    }
}

QString rbc_bbtnDir::location() const { return pPth; }

void rbc_bbtnDir::setLocation(const QString &text)
{
    if (text.isEmpty() || !QDir::isAbsolutePath(text)) return;
    pPth = QDir::cleanPath(text);
    if (rbc_efldBase *preview = pathPreview()) preview->setString(pPth);
}
