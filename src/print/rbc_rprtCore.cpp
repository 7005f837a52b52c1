#include "print/rbc_rprtCore.h"

#include "core/kvJL_logn.h"
#include "core/mBusy.h"
#include "core/mDialog.h"
#include "print/wtQN_model.h"

#include <QApplication>
#include <QDateTime>

const QString rbc_rprtCore::kSubmitFailed = QStringLiteral("Failed to submit data to the report server");
const QString rbc_rprtCore::kUncheckedLink = QStringLiteral("Send your report over a link that may not be enciphered?");
const QString rbc_rprtCore::kSent = QStringLiteral("Your report was sent to the report server.");
const QString rbc_rprtCore::kRowVersion = QStringLiteral("1.0");

namespace {
const QString kDadd = QStringLiteral("dadd");
const QString kDmod = QStringLiteral("dmod");
const QString kVers = QStringLiteral("vers");

void tell(const QString &text) { mDialog::show(nullptr, mDialog::Icon::None, QString(), text); }

// The record's values that may be written: dates, integers and texts; any
// other kind is left out.
Dictionary writable(const Dictionary &record, const QStringList &skip = {})
{
    Dictionary out;
    for (const QString &key : record.keys()) {
        if (skip.contains(key, Qt::CaseInsensitive)) continue;
        const QVariant v = record.value(key);
        switch (v.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::Int:
        case QMetaType::LongLong: out.setValue(key, v); break;
        // A text is a text, also when empty: never NULL.
        case QMetaType::QString: out.setValue(key, v.toString().isNull() ? QStringLiteral("") : v.toString()); break;
        default: break;
        }
    }
    return out;
}
} // namespace

rbc_rprtCore::rbc_rprtCore() : pSum(App()->path2User(), App()->path2Biod(), App()->path2Main()) {}

rbc_rprtCore::~rbc_rprtCore() = default;

std::unique_ptr<wtQN_model> rbc_rprtCore::makeConnection()
{
    auto c = std::make_unique<wtQN_model>();
    c->setup();
    return c;
}

void rbc_rprtCore::report(qint32 userID)
{
    const mBusy busy;
    Dictionary record;
    const QStringList failed = pSum.gather(record, userID);
    for (const QString &message : failed) tell(message);
    if (!failed.isEmpty()) return;

    // The first step's connection: with no CA file the person is asked before it connects.
    std::unique_ptr<wtQN_model> first = makeConnection();
    if (!mayGoUnchecked(*first)) return;

    // A server that could not be reached at all is not asked a second time:
    // the person would wait out its time-out twice for the same message.
    m_cause.clear();
    bool reached = false;
    const bool exists = db_wtQNChck(*first, record, userID, &reached);
    first.reset(); // the later steps make their own connections
    const bool failedWrite = !reached || (exists ? db_wtQNUpdt(record) : db_wtQNMake(record));
    if (failedWrite) tell(m_cause.isEmpty() ? kSubmitFailed : kSubmitFailed + QStringLiteral("\n\n") + m_cause);
    else {
        mDialog::beep();
        mDialog::note(QApplication::activeWindow(), kSent);
    }
}

bool rbc_rprtCore::mayGoUnchecked(wtQN_model &c)
{
    // A link that can't be tried is told by the step that tries it.
    if (c.checksServer() || !c.mayTry()) return true;
    const QString info =
        QStringLiteral("No CA file is set for the report link, so Halvorn can't check that the server at %1, port %2 "
                       "is the report server, and the report (your names, health number and health summary) travels "
                       "unenciphered whenever the server offers no TLS: others on the network could read or change "
                       "it.  With a CA file set for the report link, the report goes only enciphered, and only to the "
                       "server the certificate names.")
            .arg(c.host().trimmed(), c.portText());
    return mDialog::ask(QApplication::activeWindow(), mDialog::Icon::Caution, kUncheckedLink, info,
                        QStringLiteral("Send"), true, true);
}

bool rbc_rprtCore::connect(wtQN_model &c)
{
    if (c.Connect()) return true;
    m_cause = c.failureText();
    return false;
}

bool rbc_rprtCore::db_wtQNChck(wtQN_model &c, const Dictionary &record, qint32 userID, bool *reached)
{
    if (reached) *reached = false;
    if (record.isEmpty()) return false;
    if (!connect(c)) return false;
    if (reached) *reached = true;
    if (!c.useDatabase()) return false;
    bool same = false;
    return c.findRow(userID, false, &same) == 1 && same;
}

bool rbc_rprtCore::db_wtQNMake(const Dictionary &record)
{
    Dictionary row = writable(record);
    std::unique_ptr<wtQN_model> c = makeConnection();
    if (!connect(*c)) return true;
    row.setValue(kDadd, QDateTime::currentDateTime());
    row.setValue(kVers, kRowVersion);
    if (!c->useDatabase() || !c->Transaction() || !c->InsertRecord(row) || !c->Commit()) {
        tell(c->ErrorMessage());
        c->Rollback();
        return true;
    }
    return false;
}

bool rbc_rprtCore::db_wtQNUpdt(const Dictionary &record)
{
    const qint32 id = record.value(mReportSummary::kId).toInt();
    // The row is found by the account's id, so the health number is sent like
    // the rest: a corrected number reaches the physician, and a number the
    // person removed is removed there too.
    Dictionary row = writable(record, {mReportSummary::kId});
    if (!record.hasKey(mReportSummary::kPhn))
        row.setValue(mReportSummary::kPhn, QVariant(QMetaType::fromType<qint64>()));
    std::unique_ptr<wtQN_model> c = makeConnection();
    if (!connect(*c)) return true;
    if (!c->useDatabase() || !c->Transaction()) {
        m_cause = c->failureText();
        return true;
    }
    // The row must still be there, once: it is locked until the commit.
    const int rows = c->findRow(id, true);
    row.setValue(kDmod, QDateTime::currentDateTime());
    if (rows != 1 || !c->UpdateRecord(id, row) || !c->Commit()) {
        m_cause = c->failureText();
        c->Rollback();
        return true;
    }
    return false;
}
