// The preferences window's load and save: one table of rows walked in order,
// each row in a guarded step of its own.
#include "wind_pref.h"

#include "rbc_popmLogin.h"

#include "controls/rbc_bbtnDir.h"
#include "controls/rbc_bbtnHue.h"
#include "controls/rbc_chkbLink.h"
#include "controls/rbc_efldCore.h"
#include "controls/rbc_listCore.h"
#include "controls/rbc_popmFSiz.h"
#include "controls/rbc_popmFnom.h"
#include "core/kvJL_logn.h"
#include "core/mDialog.h"
#include "records/rbc_popmClass.h"
#include "records/rbc_popmRrcd.h"
#include "dialogs/prefsWrite.h"
#include "print/wtQN_model.h"
#include "store/Dictionary.h"
#include "store/mColour.h"
#include "store/mPrefKeys.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTemporaryFile>

namespace {
const QString kWarning = QStringLiteral("Preferences Warning");

// The typed readings of a Dictionary value; false when the value is missing
// or can't stand for the row's type.
bool readText(const Dictionary &p, const QString &key, QString *out)
{
    const QVariant v = p.value(key);
    if (v.typeId() != QMetaType::QString) return false;
    *out = v.toString();
    return true;
}

bool readInt(const Dictionary &p, const QString &key, qint32 *out)
{
    const QVariant v = p.value(key);
    bool ok = false;
    qint64 n = 0;
    if (Dictionary::isInteger(v)) {
        n = v.toLongLong(&ok);
    } else if (v.typeId() == QMetaType::QString) {
        n = v.toString().trimmed().toLongLong(&ok); // a number kept as text
    }
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) return false;
    *out = qint32(n);
    return true;
}

bool readBool(const Dictionary &p, const QString &key, bool *out)
{
    const QVariant v = p.value(key);
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool();
        return true;
    }
    if (Dictionary::isInteger(v) && (v.toLongLong() == 0 || v.toLongLong() == 1)) {
        *out = v.toLongLong() == 1;
        return true;
    }
    return false;
}

bool readColour(const Dictionary &p, const QString &key, QColor *out)
{
    const QVariant v = p.value(key);
    if (v.metaType() == QMetaType::fromType<mColour>()) {
        const mColour c = v.value<mColour>();
        *out = QColor(c.red, c.green, c.blue);
        return true;
    }
    if (v.typeId() == QMetaType::QColor) {
        *out = v.value<QColor>();
        return out->isValid();
    }
    return false;
}

QVariant colour(const QColor &c)
{
    return QVariant::fromValue(mColour{quint8(c.red()), quint8(c.green()), quint8(c.blue())});
}

// A folder location as the preferences keep it: an absolute path.
bool isLocation(const QString &text) { return QDir::isAbsolutePath(text); }

// True when a file can be made in the folder.
bool takesFiles(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.halvorn-XXXXXX"));
    return probe.open();
}
} // namespace

QString wind_pref::rowKey(int row)
{
    using namespace mPrefKeys;
    static const QString keys[] = {
        QString(),
        lfnt,
        lsiz,
        dprv,
        dhue,
        umrk,
        uhue,
        pfnt,
        psiz,
        pprv,
        pmrk,
        phue,
        pbio,
        pnte,
        xfmt,
        xpth,
        xprv,
        xbio,
        xnte,
        spth,
        cuse,
        ckey,
        mflg,
        alog,
        auid,
        aunm,
        apwd,
        QString(),
        QStringLiteral("wtQN"), // the Dictionary's "wtQn": keys match without regard to case
        mhst,
        mprt,
    };
    return row >= 1 && row <= RowCount ? keys[row] : QString();
}

bool wind_pref::isUsablePlace(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !takesFiles(folder)) return false;
    const QString data = kvJL_core::dataFolderIn(folder);
    if (!QFileInfo::exists(data)) return true;
    return QFileInfo(data).isDir() && takesFiles(data);
}

// ---- load ------------------------------------------------------------------------------

void wind_pref::pref_load(Dictionary *prefs)
{
    if (!prefs || prefs->isEmpty()) return;
    m_rows.clear();
    bool failed = false;
    for (int row = 1; row <= RowCount; ++row) {
        if (row == RowAunm || row == RowApwd) continue; // not shown; they go with the account
        const QString key = rowKey(row);
        if (!key.isEmpty() && !prefs->hasKey(key)) {
            failed = true;
            continue;
        }
        switch (loadRow(row, *prefs)) {
        case Result::Done:
            m_rows.insert(row);
            if (row == RowAuid) m_rows << RowAunm << RowApwd;
            break;
        case Result::Failed: failed = true; break;
        case Result::Skipped: break;
        }
    }
    if (failed) App()->alertUser(1, kWarning, QStringLiteral("Problems reading the preferences buffer."));
}

wind_pref::Result wind_pref::loadRow(int row, const Dictionary &p)
{
    const QString key = rowKey(row);
    QString text;
    qint32 n = 0;
    bool flag = false;
    QColor hue;
    switch (row) {
    case RowLfnt:
    case RowPfnt:
        if (!readText(p, key, &text)) return Result::Failed;
        m_fnom[row == RowLfnt ? 0 : 1]->setFont(text);
        return Result::Done;
    case RowLsiz:
    case RowPsiz:
        if (!readInt(p, key, &n)) return Result::Failed;
        m_fsiz[row == RowLsiz ? 0 : 1]->setSize(n);
        return Result::Done;
    case RowDprv:
    case RowUmrk:
    case RowPprv:
    case RowPmrk:
    case RowPnte:
    case RowXprv:
    case RowXnte:
    case RowCuse:
    case RowAlog:
    case RowWtqn: {
        if (!readBool(p, key, &flag)) return Result::Failed;
        rbc_chkbCore *box = row == RowDprv   ? m_dprf[0]
                            : row == RowUmrk ? m_dprf[1]
                            : row == RowPprv ? m_pprf[0]
                            : row == RowPmrk ? m_pprf[1]
                            : row == RowPnte ? m_pprf[3]
                            : row == RowXprv ? m_xprf[0]
                            : row == RowXnte ? m_xprf[2]
                            : row == RowCuse ? m_sprf
                            : row == RowAlog ? m_lprf
                                             : m_wtqn;
        box->setState(flag);
        return Result::Done;
    }
    case RowDhue:
    case RowUhue:
    case RowPhue:
        if (!readColour(p, key, &hue)) return Result::Failed;
        (row == RowPhue ? m_phue : m_dhue[row == RowDhue ? 0 : 1])->setHue(hue);
        return Result::Done;
    case RowPbio:
    case RowXbio:
        if (!readInt(p, key, &n)) return Result::Failed;
        (row == RowPbio ? m_pprf[2] : m_xprf[1])->setState(n > 0);
        (row == RowPbio ? m_pbio[0] : m_xbio[0])->setMask(n);
        return Result::Done;
    case RowMflg:
        if (!readInt(p, key, &n)) return Result::Failed;
        m_schk[0]->setMask(n);
        return Result::Done;
    case RowXfmt:
    case RowCkey:
        if (!readInt(p, key, &n)) return Result::Failed;
        (row == RowXfmt ? static_cast<rbc_popmRrcd *>(m_xfmt) : m_clas)->setKey(n);
        return Result::Done;
    case RowAuid:
        if (!readInt(p, key, &n)) return Result::Failed;
        // Accounts that could not be read (told by the picker): the stored account stays as it is.
        if (m_logn->isUnread()) return Result::Skipped;
        if (!m_lprf->isChecked()) {
            // Off, the picker shows the logged-in account, for whom the box is
            // switched on; the account stored with it is not shown, so a Save
            // leaves it as it is.
            m_logn->setKey(App()->userID());
            return Result::Skipped;
        }
        m_logn->setKey(n == 0 ? App()->userID() : n);
        return Result::Done;
    case RowXpth:
    case RowSpth: {
        if (!readText(p, key, &text)) return Result::Failed;
        if (text.isEmpty()) return Result::Skipped; // no folder kept: nothing shown, nothing to write back
        if (!isLocation(text)) return Result::Failed;
        m_cdir[row == RowXpth ? 2 : 3]->setLocation(text);
        if (row == RowSpth) m_place = m_cdir[3]->location();
        return Result::Done;
    }
    case RowHide: m_hide->setState(App()->userEncrypt()); return Result::Done;
    case RowMhst:
    case RowMprt:
        if (!readText(p, key, &text)) return Result::Failed;
        m_fwtqn[row == RowMhst ? 0 : 1]->setString(text);
        return Result::Done;
    default: return Result::Failed;
    }
}

// ---- save ------------------------------------------------------------------------------

void wind_pref::pref_save(Dictionary *prefs)
{
    if (!prefs || prefs->isEmpty()) return;
    // A save that confirmed no password keeps the stored digest while automatic
    // login stays on for the same account.
    const qint32 oldAccount = prefs->integer(mPrefKeys::auid);
    m_keepDigest = m_lprf->isChecked() && prefs->boolean(mPrefKeys::alog)
                   && (oldAccount == 0 ? App()->userID() : oldAccount) == m_logn->getKey();
    const QString oldPlace = prefs->text(mPrefKeys::spth);
    bool failed = false;
    for (int row = 1; row <= RowCount; ++row) {
        if (!m_rows.contains(row)) continue; // never shown: what the Dictionary holds stays
        if (saveRow(row, *prefs) == Result::Failed) failed = true;
    }
    if (failed) App()->alertUser(1, kWarning, QStringLiteral("Problems updating the preferences buffer."));

    // A new place for the data folder takes effect at the next start.
    const QString place = prefs->text(mPrefKeys::spth);
    const QString now = App()->path2Doc();
    const QString next = kvJL_core::dataFolderIn(place);
    if (place != oldPlace && !now.isEmpty() && QDir::cleanPath(now) != next) {
        App()->alertUser(0, QStringLiteral("Data Folder"),
                         QStringLiteral("From the next time Halvorn starts, it keeps its data in \"%1\".  "
                                        "The files it uses now stay where they are, in \"%2\": they are not "
                                        "moved or copied.  To go on with the same journal there, quit Halvorn and "
                                        "move them yourself.")
                             .arg(QDir::toNativeSeparators(next), QDir::toNativeSeparators(now)));
    }
}

wind_pref::Result wind_pref::saveRow(int row, Dictionary &p)
{
    const QString key = rowKey(row);
    switch (row) {
    case RowLfnt:
    case RowPfnt: p.setValue(key, m_fnom[row == RowLfnt ? 0 : 1]->currentText()); return Result::Done;
    case RowLsiz:
    case RowPsiz: {
        const int size = m_fsiz[row == RowLsiz ? 0 : 1]->getSize();
        if (size <= 0) return Result::Failed;
        p.setValue(key, size);
        return Result::Done;
    }
    case RowDprv: p.setValue(key, m_dprf[0]->isChecked()); return Result::Done;
    case RowUmrk: p.setValue(key, m_dprf[1]->isChecked()); return Result::Done;
    case RowPprv: p.setValue(key, m_pprf[0]->isChecked()); return Result::Done;
    case RowPmrk: p.setValue(key, m_pprf[1]->isChecked()); return Result::Done;
    case RowPnte: p.setValue(key, m_pprf[3]->isChecked()); return Result::Done;
    case RowXprv: p.setValue(key, m_xprf[0]->isChecked()); return Result::Done;
    case RowXnte: p.setValue(key, m_xprf[2]->isChecked()); return Result::Done;
    case RowCuse: p.setValue(key, m_sprf->isChecked()); return Result::Done;
    case RowAlog: p.setValue(key, m_lprf->isChecked()); return Result::Done;
    case RowWtqn: p.setValue(key, m_wtqn->isChecked()); return Result::Done;
    case RowDhue: p.setValue(key, colour(m_dhue[0]->hue())); return Result::Done;
    case RowUhue: p.setValue(key, colour(m_dhue[1]->hue())); return Result::Done;
    case RowPhue: p.setValue(key, colour(m_phue->hue())); return Result::Done;
    case RowPbio: p.setValue(key, m_pprf[2]->isChecked() ? m_pbio[0]->getMask() : 0); return Result::Done;
    case RowXbio: p.setValue(key, m_xprf[1]->isChecked() ? m_xbio[0]->getMask() : 0); return Result::Done;
    case RowMflg: p.setValue(key, m_schk[0]->getMask()); return Result::Done;
    case RowXfmt: p.setValue(key, m_xfmt->getKey()); return Result::Done;
    case RowCkey: p.setValue(key, m_clas->getKey()); return Result::Done;
    case RowAuid: p.setValue(key, m_logn->getKey()); return Result::Done;
    case RowAunm: p.setValue(key, m_logn->currentIndex() < 0 ? QString() : m_logn->currentText()); return Result::Done;
    case RowApwd: {
        // The digest is kept only while automatic login is on (an empty one
        // removes the keyring's item): the one confirmed for the account
        // picked, else the stored one while the same account stays picked.
        const QByteArray confirmed = m_logn->password();
        if (!m_lprf->isChecked()) p.setValue(key, QByteArray());
        else if (!confirmed.isEmpty() && m_logn->confirmedKey() == m_logn->getKey()) p.setValue(key, confirmed);
        else if (!m_keepDigest) p.setValue(key, QByteArray());
        return Result::Done;
    }
    case RowXpth:
    case RowSpth: {
        const QString place = m_cdir[row == RowXpth ? 2 : 3]->location();
        if (!isLocation(place)) return Result::Failed;
        if (row == RowSpth && place != p.text(key) && !isUsablePlace(place)) {
            App()->alertUser(1, kWarning,
                             QStringLiteral("The folder \"%1\" can't hold the data folder: it doesn't exist or "
                                            "can't be written.  The data folder stays where it is.")
                                 .arg(place));
            return Result::Skipped;
        }
        p.setValue(key, place);
        return Result::Done;
    }
    case RowHide: {
        // Only a changed choice re-enciphers or deciphers the account's texts.
        const bool encrypt = m_hide->isChecked();
        if (encrypt == App()->userEncrypt()) return Result::Done;
        App()->startEncrypt(encrypt);
        // A conversion that failed has told its own cause; the preferences are not at fault.
        return App()->userEncrypt() == encrypt ? Result::Done : Result::Skipped;
    }
    case RowMhst: p.setValue(key, m_fwtqn[0]->text()); return Result::Done;
    case RowMprt: p.setValue(key, m_fwtqn[1]->text()); return Result::Done;
    default: return Result::Failed;
    }
}

bool wind_pref::db_opsSave()
{
    // A new question without an answer would pair it with the old answer: nothing is saved.
    if (sqry_pending() == Question::NeedsAnswer) {
        App()->alertUser(0, QStringLiteral("Security Question"),
                         QStringLiteral("Type an answer for your new security question.  Your preferences were not "
                                        "saved."));
        m_fsqry->setFocus();
        return false;
    }
    // A port the report link could not use is not saved as if it were one
    // (while the link is on: the field can be changed then).
    const QString port = m_fwtqn[1]->text();
    if (m_wtqn->isChecked() && !port.isEmpty() && wtQN_model::portNumber(port) == 0) {
        App()->alertUser(0, QStringLiteral("Report Server"),
                         QStringLiteral("\"%1\" is not a port number: type a number from 1 to 65535, or "
                                        "leave the port empty.  Your preferences were not saved.")
                             .arg(port));
        QWidget *page = m_fwtqn[1];
        while (page && page->parentWidget() != m_pages) page = page->parentWidget();
        m_list->setListIndex(m_pages->indexOf(page));
        m_fwtqn[1]->setFocus();
        m_fwtqn[1]->selectAll();
        return false;
    }
    // Automatic login turned off: the keyring gives up the password it keeps
    // for it first. One that doesn't (no answer, locked, refused) keeps it on,
    // in the preferences as in the keyring: nothing is saved, and the window
    // stays as the person left it.
    Dictionary *prefs = App()->prefs();
    if (m_rows.contains(RowAlog) && !m_lprf->isChecked() && prefs && prefs->boolean(mPrefKeys::alog)) {
        const mCredentials::Written w = App()->removeDigest();
        if (w != mCredentials::Written::Done) {
            mDialog::show(this, mDialog::Icon::Caution, QStringLiteral("Automatic Login"),
                          QStringLiteral("Automatic login is still on: the keyring did not remove the password it "
                                         "keeps for it.  Your preferences were not saved."),
                          mCredentials::reason(w));
            return false;
        }
    }
    const bool autoLogin = m_lprf->isChecked();
    pref_save(prefs);
    sqry_save(App()->path2User());
    savePrefsTold();
    // A keyring that refused the digest turned automatic login off (and said so).
    lprf_follow(autoLogin);
    return true;
}
