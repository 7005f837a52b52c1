#include "rbc_xprtMain.h"

#include "core/kvJL_logn.h"
#include "formats/mExportJournal.h"
#include "formats/mExportStream.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mJournalOrder.h"
#include "store/mJournalRows.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

using namespace mExportJournal;

const QString rbc_xprtMain::kUndecipheredMessage =
    QStringLiteral("The export file was written, but these texts could not be deciphered and were left empty in it: ");

namespace {
constexpr int kListedFailures = 20;

// A colour preference as six hex digits; the fallback when it holds no colour.
QByteArray colourPref(const QString &key, const QByteArray &fallback)
{
    const Dictionary *prefs = App()->prefs();
    if (!prefs) return fallback;
    const QColor c = prefs->value(key).value<QColor>();
    return c.isValid() ? colourText(c.rgb()) : fallback;
}

// Deciphers stored texts with one cipher keyed once, when the first comes.
class Decipher {
public:
    // The UTF-8 text of a stored enciphered one; false (text empty) when it can't be.
    bool text(QByteArrayView stored, QByteArray &plain)
    {
        if (!m_cipher) m_cipher = std::make_unique<mCipher>(App()->userPwd());
        if (m_cipher->decrypt(stored, plain)) return true;
        plain.clear();
        return false;
    }

private:
    std::unique_ptr<mCipher> m_cipher;
};

// Records gathered as bytes and handed to the stream a chunk at a time.
class Block {
public:
    explicit Block(mExportStream *out) : m_out(out), m_sink(m_bytes) {}
    mExportText::ByteSink &bytes() { return m_sink; }
    // Ends a record with its CR; a full chunk goes to the stream.
    void endLine()
    {
        m_sink.append('\r');
        if (m_sink.size() >= mExportStream::kChunk) flush();
    }
    void flush()
    {
        m_out->writeUtf8(m_sink.bytes());
        m_sink.clear();
    }

private:
    mExportStream *m_out;
    QByteArray m_bytes;
    mExportText::ByteSink m_sink;
};

// An entry held for an order by the texts: whether its text is stored as text
// (the engine's class) and the text it sorts by, as it reads.
struct HeldEntry {
    Entry entry;
    bool textual = false;
    QByteArray text;
};
const QByteArray kFailed = QByteArrayLiteral("Fail");

// Bytes handed over without a copy, for as long as the view they come from holds.
QByteArray raw(QByteArrayView bytes) { return QByteArray::fromRawData(bytes.data(), bytes.size()); }
} // namespace

qint32 rbc_xprtMain::includeUserBio() { return pBio; }
bool rbc_xprtMain::includePrivates() { return pPrv; }
bool rbc_xprtMain::includeNotes() { return pNte; }

void rbc_xprtMain::exportInit(const Dictionary &prefs)
{
    pBio = prefs.integer(mPrefKeys::xbio);
    pPrv = prefs.boolean(mPrefKeys::xprv);
    pNte = prefs.boolean(mPrefKeys::xnte);
}

void rbc_xprtMain::setFilter(const QString &condition, const QString &order)
{
    pCon = condition;
    pOrd = order;
}

QString rbc_xprtMain::orderClause() const { return mJournalOrder::clause(pOrd); }

void rbc_xprtMain::exportMain(mDatabase *db, qint32 userID)
{
    m_undeciphered.clear();
    if (!db || userID == 0) return;
    mExportStream *out = xoutStream();
    if (!out) return;
    const int format = xoutFormat();
    const bool opened = !db->isOpen();
    const QString nothing = QStringLiteral("Nothing was exported.");
    // A file the export needs that can't be opened (gone, damaged) gives it up: never written without that file.
    const auto unopened = [&](const QString &table, const mDatabase &failed) {
        abandon(mSchema::failedIn(mSchema::kReadFailed, table, &failed) + QLatin1Char(' ') + nothing);
    };
    if (opened && !db->connect()) return unopened(mSchema::kMain, *db);
    // A read that stops part-way is no end of the rows: the export is given up whole.
    const auto giveUp = [&](const QString &file, const mDatabase &failed) {
        abandon(mJournalRows::damaged(file, failed, nothing));
        if (opened) db->close();
    };

    // Category names by key (built-in and own alike), as UTF-8; a key more
    // than one row carries has no name.
    QHash<qint32, QByteArray> names;
    QByteArray cell[6]; // cells that aren't plain UTF-8 text, converted
    {
        QSet<qint32> twice;
        const bool read = mJournalRows::categories(*db, [&](const mDatabase::Row &r) {
            const qint32 id = r.toInt(0);
            if (names.contains(id)) twice.insert(id);
            else names.insert(id, r.utf8(1, cell[0]).toByteArray());
            return true;
        });
        if (!read) return giveUp(QStringLiteral("journal"), *db);
        for (const qint32 id : std::as_const(twice)) names.remove(id);
    }

    // The key of each entry's note, when this user has exactly one for it.
    const bool notes = includeNotes();
    QHash<qint32, qint32> noteOf;
    mDatabase nd(App()->path2Note());
    const bool notesOpen = notes && nd.connect();
    if (notes && !notesOpen) {
        unopened(mSchema::kNote, nd);
        if (opened) db->close();
        return;
    }
    if (notesOpen) {
        QSet<qint32> twice;
        const bool read = mJournalRows::noteKeys(nd, userID, [&](const mDatabase::Row &r) {
            const qint32 entry = r.toInt(0);
            if (noteOf.contains(entry)) twice.insert(entry);
            else noteOf.insert(entry, r.toInt(1));
            return true;
        });
        for (const qint32 entry : std::as_const(twice)) noteOf.remove(entry);
        if (!read) return giveUp(QStringLiteral("notes"), nd);
    }

    const QString fullName = App()->userFull();
    const Colours colours{colourPref(mPrefKeys::dhue, Colours().priv), colourPref(mPrefKeys::uhue, Colours().unsure)};
    Decipher decipher;
    QByteArray plain;
    QList<qint32> noteList;
    Block block(out);
    bool any = false;
    Entry e;
    // Writes an entry, its note numbered in the order written.
    const auto put = [&](Entry &entry) {
        entry.ntag = 0;
        if (notes) {
            const qint32 note = noteOf.value(entry.id, 0);
            if (note != 0) {
                noteList << note;
                entry.ntag = int(noteList.size());
            }
        }
        appendEntry(block.bytes(), format, entry, colours);
        block.endLine();
    };
    // In an order by the texts, enciphered ones take their place as they
    // read (as in the journal list): the entries are held, then written.
    bool descending = false;
    const bool byText = mJournalRows::ordersByText(orderClause(), &descending);
    std::vector<HeldEntry> held;
    bool enciphered = false;
    const bool entriesRead =
        mJournalRows::exportEntries(*db, userID, includePrivates(), orderClause(), [&](const mDatabase::Row &r) {
            if (!any) {
                out->write(entryHead(format, userID, fullName));
                any = true;
            }
            e.id = r.toInt(0);
            e.ownr = r.toInt(1);
            e.evnt = r.toBool(3);
            e.sdat = raw(dateText(r.utf8(4, cell[0])));
            e.edat = raw(dateText(r.utf8(5, cell[1])));
            e.dunk = r.toBool(6);
            e.clas = r.toInt(7);
            e.priv = r.toBool(8);
            e.dadd = raw(dateText(r.utf8(10, cell[2])));
            e.dmod = raw(dateText(r.utf8(11, cell[3])));
            const auto name = names.constFind(e.clas);
            e.ctag = name == names.cend() ? kNoCategory : *name;
            bool failed = false;
            if (r.toBool(9)) {
                failed = !decipher.text(r.utf8(2, cell[4]), plain);
                if (failed)
                    m_undeciphered << QStringLiteral("the entry of ")
                                          + (e.sdat.isEmpty() ? QStringLiteral("no date")
                                                              : QString::fromLatin1(e.sdat));
                e.desc = plain;
                enciphered = true;
            } else {
                e.desc = raw(r.utf8(2, cell[4]));
            }
            if (!byText) {
                put(e);
                return true;
            }
            HeldEntry h{e, r.kind(2) == mDatabase::Row::Kind::Text, failed ? kFailed : e.desc};
            for (QByteArray *b : {&h.entry.desc, &h.entry.sdat, &h.entry.edat, &h.entry.dadd, &h.entry.dmod})
                *b = QByteArray(b->constData(), b->size()); // its own bytes, past this row
            h.text = QByteArray(h.text.constData(), h.text.size());
            held.push_back(std::move(h));
            return true;
        });
    if (entriesRead && byText) {
        if (enciphered)
            mJournalRows::sortTextsAsRead(
                held.begin(), held.end(), descending, [](const HeldEntry &h) { return h.textual; },
                [](const HeldEntry &h) -> const QByteArray & { return h.text; },
                [](const HeldEntry &h) { return h.entry.id; });
        for (HeldEntry &h : held) put(h.entry);
    }
    block.flush();
    if (!entriesRead) return giveUp(QStringLiteral("journal"), *db);
    if (opened) db->close();
    if (!any) return;
    out->write(entryFoot(format));
    if (noteList.isEmpty()) return;

    // The listed notes' rows, read at once; a note key more than one row of
    // this user carries is left out, and the others keep their numbers.
    QHash<qint32, int> wanted;
    for (const qint32 id : std::as_const(noteList)) wanted.insert(id, 0);
    QHash<qint32, Note> rows;
    QSet<qint32> hidden;
    const bool notesRead = !notesOpen || mJournalRows::exportNotes(nd, userID, [&](const mDatabase::Row &r) {
        const qint32 id = r.toInt(0);
        const auto w = wanted.find(id);
        if (w == wanted.end() || ++w.value() > 1) return true;
        Note &n = rows[id];
        n.id = id;
        n.ownr = r.toInt(1);
        n.main = r.toInt(2);
        n.desc = r.utf8(3, cell[0]).toByteArray();
        if (r.toBool(4)) hidden.insert(id);
        n.dadd = dateText(r.utf8(5, cell[1])).toByteArray();
        n.dmod = dateText(r.utf8(6, cell[2])).toByteArray();
        return true;
    });
    if (!notesRead) return giveUp(QStringLiteral("notes"), nd);
    nd.close();

    out->write(noteHead(format, userID, fullName));
    for (qsizetype p = 0; p < noteList.size(); ++p) {
        const qint32 id = noteList[p];
        if (wanted.value(id) != 1) continue;
        Note &n = rows[id];
        if (hidden.contains(id)) {
            if (!decipher.text(n.desc, plain)) m_undeciphered << QStringLiteral("note %1").arg(p + 1);
            n.desc = plain;
        }
        appendNote(block.bytes(), format, int(p), n);
        block.endLine();
    }
    block.flush();
    out->write(noteFoot(format));
}

void rbc_xprtMain::exportSucceeded()
{
    if (m_undeciphered.isEmpty()) {
        rbc_xprtCore::exportSucceeded();
        return;
    }
    QStringList shown = m_undeciphered.mid(0, kListedFailures);
    QString list = shown.join(QStringLiteral(", "));
    if (m_undeciphered.size() > kListedFailures)
        list += QStringLiteral(" and %1 more").arg(m_undeciphered.size() - kListedFailures);
    App()->alertUser(1, kAlertTitle, kUndecipheredMessage + list + QLatin1Char('.'));
}
