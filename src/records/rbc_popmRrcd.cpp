/*
 * Turns a "%" list into rows tagged with integer keys, then moves between key and row by searching
 * those tags. Opening runs once and either fills the rows from the list or leaves rows and choice
 * to rcrdInit. pOld follows the key given or chosen, which need not be the key of the row shown.
 */
#include "rbc_popmRrcd.h"

#include "store/mBiodata.h"

#include <QStringList>

rbc_popmRrcd::rbc_popmRrcd(QWidget *parent) : rbc_popmCore(parent) {}

void rbc_popmRrcd::open()
{
    if (m_opened) return;
    // Set before the rows are built, so an open() reached from rcrdInit can't add them twice.
    m_opened = true;
    Event_Open();
}

void rbc_popmRrcd::Event_Open()
{
    const QString list = rcrdList();
    if (list.isEmpty()) {
        rcrdInit();
        return;
    }
    // A fact about the person can be taken back: its first row, empty, is "not given".
    if (rcrdNone()) addKeyed(QString(), 0);
    const QStringList items = list.split(QLatin1Char('%'));
    for (int i = 1; i <= items.size(); ++i) {
        const QString &item = items[i - 1];
        // The key counts skipped items too: "A%!B%C" gives A key 1 and C key 3.
        if (!item.contains(QLatin1Char('!'))) addKeyed(item, i);
    }
    showDefault();
    pOld = getKey();
}

void rbc_popmRrcd::addKeyed(const QString &text, qint32 key) { addItem(text, key); }

void rbc_popmRrcd::showDefault()
{
    if (!rcrdNone()) return setChoice(rcrdDefault());
    const bool locked = isLocked();
    setLock(true);
    setCurrentIndex(rowOfKey(0));
    setLock(locked);
}

qint32 rbc_popmRrcd::getKey() const
{
    const int row = currentIndex();
    return row < 0 ? 0 : itemData(row).toInt();
}

void rbc_popmRrcd::setKey(qint32 key)
{
    // On the format list, setKey(0) leaves pOld 0 while getKey answers 1, the CSV row.
    pOld = key;
    if (key == 0) return showDefault();
    const int row = rowOfKey(key);
    if (row >= 0) setChoice(row);
}

int rbc_popmRrcd::rowOfKey(qint32 key) const
{
    for (int row = 0; row < count(); ++row) {
        const QVariant tag = itemData(row);
        // Without the isValid test a separator would read as 0 and be found for key 0.
        if (tag.isValid() && tag.toInt() == key) return row;
    }
    return -1;
}

void rbc_popmRrcd::coreChanged()
{
    rcrdChanged();
    // Read afresh, since the handler may itself have called setKey.
    pOld = getKey();
}

// ---- the fixed lists ---------------------------------------------------------

const QString rbc_popmSQry::kList = QStringLiteral("What was your childhood nickname?%"
                                                   "What is the name of your favorite childhood friend?%"
                                                   "What school did you attend for sixth grade?%"
                                                   "What was the name of your first stuffed animal?%"
                                                   "In what town was your first job?%"
                                                   "What is your spouse's mother's maiden name?%"
                                                   "What was your dream job as a child?%"
                                                   "Who was your childhood hero?%"
                                                   "What is your mother's maiden name?%"
                                                   "What is your mother's middle name?%"
                                                   "What is your pet's name?%"
                                                   "What is the name of the High School you graduated from?%"
                                                   "What is the name of the first school you attended?");
// Positions are the stored keys: reordering would change what saved records mean.
const QString rbc_popmFrmt::kList = QStringLiteral("CSV%iCal%HTML%XML");
const QString rbc_popmRefr::kList = mBiodata::relations();
const QString rbc_popmBlood::kList = mBiodata::bloodGroups();
const QString rbc_popmMarital::kList = mBiodata::maritalList();

rbc_popmList::rbc_popmList(const QString &list, QWidget *parent, Unchosen none)
    : rbc_popmRrcd(parent), m_list(list), m_none(none)
{
    // Opened here because the base constructor could not reach this class's rcrdList, nor m_list
    // before it is set.
    open();
}
