/*
 * Shuts the menu, drag and middle-button routes around a masked field, and checks, compares or
 * digests its text on request.
 */
#include "rbc_efldPass.h"

#include <QCryptographicHash>
#include <QMouseEvent>

rbc_efldPass::rbc_efldPass(QWidget *parent) : rbc_efldCore(parent) { Event_Open(); }

void rbc_efldPass::Event_Open()
{
    setEchoMode(QLineEdit::Password);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
}

bool rbc_efldPass::isValid() const
{
    // Counts code points, not UTF-16 units: seven emoji of two units each count as 7 and fail,
    // though size() would give 14.
    const qsizetype n = text().toUcs4().size();
    return n == 0 || n >= 8;
}

QByteArray rbc_efldPass::password() const { return QCryptographicHash::hash(text().toUtf8(), QCryptographicHash::Md5); }

bool rbc_efldPass::confirm(const QString &other) const { return other == text(); }

void rbc_efldPass::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button would paste the selection clipboard.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    rbc_efldCore::mouseReleaseEvent(event);
}
