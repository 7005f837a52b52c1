#include "rbc_timrPwrd.h"

rbc_timrPwrd::rbc_timrPwrd(QObject *parent) : QTimer(parent)
{
    setSingleShot(true);
    setInterval(100);
    connect(this, &QTimer::timeout, this, [this] { Event_Action(); });
}
