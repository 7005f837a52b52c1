#include "rbc_prntMain.h"
#include "rbc_prntPage.h"

#include "core/kvJL_logn.h"
#include "core/mCipherAlert.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mJournal.h"
#include "store/mJournalOrder.h"
#include "store/mJournalRows.h"
#include "store/mPrefKeys.h"
#include "store/mSchema.h"

#include <QDate>
#include <QSet>
#include <algorithm>
#include <cmath>

const QString rbc_prntMain::kHeader = QStringLiteral("Log Entries%Began%Ended%Category");
const QString rbc_prntMain::kTitle = QStringLiteral("User Health Log");
const QString rbc_prntMain::kNone = QStringLiteral("-----");
const QString &rbc_prntMain::kContinuing = mJournal::kContinuing;
const QString rbc_prntMain::kUncertain = QStringLiteral("*");

namespace {
const QString kChdr = QStringLiteral("chdr");
// The keys of the text and the three cells, in header order.
const QString kColumns[4] = {QStringLiteral("desc"), QStringLiteral("sdat"), QStringLiteral("edat"),
                             QStringLiteral("clas")};
// Texts the column widths are measured on.
const QString kClasSample = QStringLiteral("1234567890123456789012345");
const QString kDateSample = QStringLiteral("MMMM-MM-MM");
// The print size the sample widths are made for.
constexpr double kDefaultSize = 11;
// The narrowest entry text column, in average characters of the print font.
constexpr double kReadableChars = 30;
const QString kIndent = QStringLiteral("     ");
const QString kFail = QStringLiteral("Fail");

const QColor kHeaderFill(0xCC, 0xCC, 0xCC);
const QColor kHeaderLine(0xFF, 0xFF, 0xFF);
const QColor kBlack(0, 0, 0);
const QColor kPrivateDefault(0xFF, 0xCC, 0xFF);

// The note tag of a number: "[n] ".
QString noteTag(int number) { return QStringLiteral("[") + QString::number(number) + QStringLiteral("] "); }

// A stored date in SQL form, marked as the list marks a date that is uncertain; "-----" when there is none.
QString dateCell(const QString &stored, bool uncertain)
{
    const QDate d = QDate::fromString(stored.left(10), Qt::ISODate);
    if (!d.isValid()) return rbc_prntMain::kNone;
    return d.toString(Qt::ISODate) + (uncertain ? rbc_prntMain::kUncertain : QString());
}

// The "Ended" cell as the list shows it: an Event that has not ended is "Continuing", whatever open end it
// stores (none, or a year of 9999 or later); a Milestone has no stop date.
QString stopCell(bool event, const QString &stored, bool uncertain)
{
    return mJournal::stopShown(event, stored, [&] { return dateCell(stored, uncertain); });
}

// The paragraphs of a note: its text cut at every line end (CR LF, CR or LF).
QStringList paragraphs(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        out << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    out << text.mid(start);
    return out;
}
} // namespace

// ---- options ------------------------------------------------------------------------------

bool rbc_prntMain::includeNotes()
{
    const Dictionary *prefs = App()->prefs();
    return prefs && prefs->boolean(mPrefKeys::pnte);
}

int rbc_prntMain::includeUserBio()
{
    const Dictionary *prefs = App()->prefs();
    return prefs ? prefs->integer(mPrefKeys::pbio) : 0;
}

bool rbc_prntMain::includePrivates()
{
    const Dictionary *prefs = App()->prefs();
    return prefs && prefs->boolean(mPrefKeys::pprv);
}

QColor rbc_prntMain::prnt_huePrivate()
{
    const Dictionary *prefs = App()->prefs();
    if (!prefs || !prefs->boolean(mPrefKeys::pmrk)) return kBlack;
    const QColor c = prefs->value(mPrefKeys::phue).value<QColor>();
    return c.isValid() ? QColor(c.rgb()) : kPrivateDefault;
}

void rbc_prntMain::setFilter(const QString &condition, const QString &order)
{
    pCon = condition;
    pOrd = order;
}

QString rbc_prntMain::orderClause() const { return mJournalOrder::clause(pOrd); }

// ---- driver and loading -------------------------------------------------------------------

bool rbc_prntMain::loadMain(mDatabase *db, qint32 userID)
{
    m_load = {};
    if (!db || userID == 0) return true;
    const bool opened = !db->isOpen();
    if (opened && !db->connect()) {
        abandon(mSchema::failedIn(mSchema::kReadFailed, mSchema::kMain, db) + QStringLiteral(" Nothing was printed."));
        return false;
    }
    m_load.user = userID;
    m_load.done = true;
    // A read that stops part-way is no end of the rows: the print is given up whole.
    const auto giveUp = [&](const QString &file, const mDatabase &failed) {
        abandon(mJournalRows::damaged(file, failed, QStringLiteral("Nothing was printed.")));
        if (opened) db->close();
        m_load = {};
        return false;
    };

    // Category names by key (built-in and own alike), read once.
    QHash<qint32, QString> names;
    if (!mJournalRows::categories(*db, [&](const mDatabase::Row &r) {
            names.insert(r.toInt(0), r.toText(1));
            return true;
        }))
        return giveUp(QStringLiteral("journal"), *db);

    // The key of each entry's note, when the entry has exactly one; read once.
    const bool notes = includeNotes();
    QHash<qint32, qint32> noteOf;
    mDatabase nd(App()->path2Note());
    const bool notesOpen = notes && nd.connect();
    if (notes && !notesOpen) {
        // The notes are asked for: a notes file that can't be opened (gone, damaged) is never printed as none.
        abandon(mSchema::failedIn(mSchema::kReadFailed, mSchema::kNote, &nd) + QStringLiteral(" Nothing was printed."));
        if (opened) db->close();
        m_load = {};
        return false;
    }
    if (notesOpen) {
        QHash<qint32, int> count;
        if (!mJournalRows::noteKeys(nd, userID, [&](const mDatabase::Row &r) {
                const qint32 entry = r.toInt(0);
                noteOf.insert(entry, r.toInt(1));
                ++count[entry];
                return true;
            }))
            return giveUp(QStringLiteral("notes"), nd);
        for (auto it = count.cbegin(); it != count.cend(); ++it)
            if (it.value() != 1) noteOf.remove(it.key());
    }

    QList<qint32> noteList;
    // Each row's key and whether its text is stored as text, for an order by the texts.
    std::vector<std::pair<qint32, bool>> sortBy;
    bool enciphered = false;
    const bool privates = includePrivates();
    const bool read =
        mJournalRows::printEntries(*db, userID, privates, orderClause(), [&](const mDatabase::Row &r) {
            entryRow row;
            const qint32 key = r.toInt(0);
            sortBy.emplace_back(key, r.kind(5) == mDatabase::Row::Kind::Text);
            enciphered = enciphered || r.toBool(2);
            row.priv = r.toBool(1);
            row.hide = r.toBool(2);
            const bool uncertain = r.toBool(8);
            row.sdat = dateCell(r.toText(3), uncertain);
            row.edat = stopCell(r.toBool(7), r.toText(4), uncertain);
            row.desc = r.toText(5);
            row.ctag = names.value(r.toInt(6), kNone);
            if (notes) {
                const qint32 note = noteOf.value(key, 0);
                if (note != 0) {
                    noteList << note;
                    row.ntag = int(noteList.size());
                }
            }
            m_load.rows << row;
            return true;
        });
    if (!read) return giveUp(QStringLiteral("journal"), *db);
    // Nothing read with the private entries left out: whether the account has
    // any entry at all (then every one is private), so that the print can say so.
    if (m_load.rows.isEmpty() && !privates && !mJournalRows::hasEntries(*db, userID, m_load.privateOnly))
        return giveUp(QStringLiteral("journal"), *db);
    if (opened) db->close();
    if (enciphered) sortAsRead(sortBy, noteList);

    if (!noteList.isEmpty() && notesOpen) {
        // The listed notes' texts; a note key that more than one row carries is left out.
        QHash<qint32, noteRow> rows;
        QHash<qint32, int> count;
        for (const qint32 id : std::as_const(noteList)) count.insert(id, 0);
        if (!mJournalRows::printNotes(nd, userID, [&](const mDatabase::Row &r) {
                const qint32 id = r.toInt(0);
                auto c = count.find(id);
                if (c != count.end() && ++c.value() == 1) rows.insert(id, {r.toText(1), r.toBool(2), true});
                return true;
            }))
            return giveUp(QStringLiteral("notes"), nd);
        for (const qint32 id : std::as_const(noteList))
            m_load.notes << (count.value(id) == 1 ? rows.value(id) : noteRow());
    }
    return true;
}

bool rbc_prntMain::prepare(mDatabase *db, qint32 userID)
{
    if (!loadMain(db, userID)) return false;
    // The bio rows are read here, before the print dialog, also for a journal
    // with entries: rows that can't be read give the print up (told), and
    // the rows read are kept for the print.
    const int sections = includeUserBio();
    const int saved = sections > 0 ? savedSections(sections, userID) : 0;
    if (saved < 0) {
        m_load = {};
        return false;
    }
    if (!m_load.rows.isEmpty() || saved != 0) return true;
    QString reason = m_load.privateOnly ? QStringLiteral("every entry is private, and private entries are left out "
                                                         "(Preferences \u203a Printing: \"include private "
                                                         "entries\" is off).")
                                        : QStringLiteral("the journal has no entries.");
    if (sections > 0)
        reason = QStringLiteral("no bio data of the sections chosen in Preferences \u203a Printing is saved, and ")
                 + reason;
    tellNothingToPrint(reason);
    m_load = {};
    return false;
}

bool rbc_prntMain::open(QWidget *parent)
{
    if (rbc_prntBiod::open(parent)) return true;
    m_load = {};
    return false;
}

void rbc_prntMain::sortAsRead(const std::vector<std::pair<qint32, bool>> &sortBy, QList<qint32> &noteList)
{
    bool descending = false;
    if (!mJournalRows::ordersByText(orderClause(), &descending)) return;
    struct Item {
        bool textual;
        QByteArray text;
        qint32 key;
        entryRow row;
    };
    std::vector<Item> items;
    items.reserve(size_t(m_load.rows.size()));
    mCipher cipher(App()->userPwd());
    for (qsizetype i = 0; i < m_load.rows.size(); ++i) {
        entryRow &row = m_load.rows[i];
        const bool textual = sortBy[size_t(i)].second;
        QString plain = row.desc;
        if (textual && row.hide && !cipher.decrypt(row.desc, plain)) plain = kFail;
        items.push_back({textual, textual ? plain.toUtf8() : QByteArray(), sortBy[size_t(i)].first, std::move(row)});
    }
    mJournalRows::sortTextsAsRead(
        items.begin(), items.end(), descending, [](const Item &e) { return e.textual; },
        [](const Item &e) -> const QByteArray & { return e.text; }, [](const Item &e) { return e.key; });
    for (qsizetype i = 0; i < m_load.rows.size(); ++i) m_load.rows[i] = std::move(items[size_t(i)].row);
    // The notes are numbered down the page.
    QList<qint32> numbered;
    for (entryRow &row : m_load.rows)
        if (row.ntag > 0) {
            numbered << noteList.value(row.ntag - 1);
            row.ntag = int(numbered.size());
        }
    noteList = numbered;
}

void rbc_prntMain::printMain(mDatabase *db, qint32 userID)
{
    if (!prntOutput()) return;
    if (!(m_load.done && m_load.user == userID) && !loadMain(db, userID)) return;
    const Loaded load = std::exchange(m_load, {});
    if (load.rows.isEmpty()) return;

    m_cipher.reset();
    m_cipherFailed = false;
    prnt_initColumns(load.rows);
    printTitle(kTitle);
    prnt_logHeader(kHeader);
    for (const entryRow &row : load.rows) {
        if (stopped()) break;
        prnt_kvJLMain(row);
    }
    for (qsizetype p = 0; p < load.notes.size() && !stopped(); ++p)
        if (load.notes[p].present) prnt_noteKvJL(int(p), load.notes[p]);

    m_cipher.reset();
    if (m_cipherFailed) mEncryption::reportFailure();
}

QString rbc_prntMain::plainText(const QString &stored)
{
    if (!m_cipher) m_cipher = std::make_unique<mCipher>(App()->userPwd());
    QString plain;
    if (m_cipher->decrypt(stored, plain)) return plain;
    m_cipherFailed = true;
    return kFail;
}

// ---- layout ---------------------------------------------------------------------------------

int rbc_prntMain::prnt_logSpacing(const QString &key) const
{
    const auto *at = std::find(std::begin(kColumns), std::end(kColumns), key);
    return at == std::end(kColumns) ? 0 : m_places[at - std::begin(kColumns)].width;
}

void rbc_prntMain::prnt_initColumns(const QList<entryRow> &rows)
{
    pCol = Dictionary();
    m_stacked = false;
    for (Place &place : m_places) place = {};
    rbc_prntPage *g = prntOutput();
    if (!g) return;
    const int p = g->penWidth();
    const int span = printWidth();
    const int pad = 6 * p;
    const int dateSample = int(g->stringWidth(kDateSample) + pad);
    const int clasSample = int(g->stringWidth(kClasSample) + pad);
    const int fixed = 2 * dateSample + clasSample;
    const QStringList labels = kHeader.split(QLatin1Char('%'));

    // What the cells need whole: the widest date (or label) of the dates
    // printed; the widest word, and the widest name, of the categories.
    double dateWidest = qMax(wordWidth(labels.value(1)), wordWidth(labels.value(2)));
    double clasWord = wordWidth(labels.value(3)), clasWhole = clasWord;
    QSet<QString> names;
    for (const entryRow &row : rows) {
        dateWidest = qMax(dateWidest, qMax(wordWidth(row.sdat), wordWidth(row.edat)));
        if (names.contains(row.ctag)) continue;
        names.insert(row.ctag);
        clasWhole = qMax(clasWhole, wordWidth(row.ctag));
        for (const QString &word : row.ctag.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            clasWord = qMax(clasWord, wordWidth(word));
    }
    const int dateNeed = int(std::ceil(dateWidest)) + pad;
    const int clasNeed = int(std::ceil(clasWord)) + pad;
    // The narrowest text column that still reads as text.
    const int readable = int(std::ceil(kReadableChars * g->averageCharWidth()));

    // "Log Entries" keeps the characters per line it has at the default size
    // (at least a fifth of the table there), up to half the table, and never
    // less than the readable width; the other three columns take the rest.
    const double size = qMax(1.0, g->textPointSize());
    const double atDefault = qMax(span - fixed * kDefaultSize / size, span / 5.0);
    const int keep = qMax(readable, int(qMin(std::ceil(span / 2.0), atDefault * size / kDefaultSize)));
    int date = dateSample, clas = clasSample;
    const int room = span - keep;
    if (fixed > room) {
        // The dates shrink with the rest but keep the widest date whole; the
        // category column holds its widest name when there is room, else wraps
        // its names within it, and gives the rest to the text.
        const int share = int(double(dateSample) * room / fixed);
        date = qMax(dateNeed, qMin(dateSample, share));
        clas = qMax(clasNeed, qMin(room - 2 * date, int(std::ceil(clasWhole)) + pad));
    } else {
        // The category column holds its widest word whole; when the text
        // column then falls short of a readable width, the rows stack.
        clas = qMax(clas, clasNeed);
    }
    const int desc = span - 2 * date - clas;
    if (desc >= readable) {
        // Side by side, on one band.
        m_places[0] = {0, desc, 0};
        m_places[1] = {desc, date, 0};
        m_places[2] = {desc + date, date, 0};
        m_places[3] = {desc + 2 * date, clas, 0};
    } else {
        // Stacked: the dates (as narrow as their widest when the category's
        // widest name needs the room) and the category from the left, each on
        // the band of the one before when it fits there, the category taking
        // the rest of its band; the text on a band of its own across the
        // whole width.
        m_stacked = true;
        const int clasFull = int(std::ceil(clasWhole)) + pad;
        date = qMin(span - 2 * dateSample >= clasFull ? dateSample : dateNeed, qMax(1, span));
        int x = 0, band = 0;
        for (int i = 1; i <= 3; ++i) {
            const int need = i < 3 ? date : clasNeed;
            if (x > 0 && x + need > span) {
                ++band;
                x = 0;
            }
            const int width = i < 3 ? date : qMax(1, span - x);
            m_places[i] = {x, width, band};
            x += width;
        }
        m_places[0] = {0, span, band + 1};
    }
}

void rbc_prntMain::prnt_logHeader(const QString &text)
{
    rbc_prntPage *g = prntOutput();
    if (!g || text.isEmpty()) return;
    if (!pCol.hasKey(kChdr)) pCol.setValue(kChdr, text);
    // At the top of a page the cells' tops sit at the top limit.
    const int y = pageUsed() ? prntLinePos() : marginTop();
    const int h = g->textHeight() + 6 * g->penHeight();
    const QStringList fields = text.split(QLatin1Char('%'));
    int bands = 1;
    for (int i = 0; i < 4; ++i) {
        const Place &at = m_places[i];
        const int cx = marginLeft() + at.x, cy = y + at.band * h;
        bands = qMax(bands, at.band + 1);
        g->setForeColor(kHeaderFill);
        g->fillRect(cx, cy, at.width, h);
        g->setForeColor(kHeaderLine);
        g->drawRect(cx, cy, at.width, h);
        g->setForeColor(kBlack);
        // The label centred in its cell, shortened to it when wider.
        g->drawString(fields.value(i), centredIn(fields.value(i), cx, at.width), cy + h - 3 * g->penHeight(),
                      qMax(1, at.width), true);
    }
    markDrawn();
    m_rowOnPage = false;
    nextLine(y - prntLinePos() + bands * h + 3 * g->textAscent());
}

QList<rbc_prntMain::Piece> rbc_prntMain::prnt_logCell(const QString &text, const Place &at)
{
    QList<Piece> out;
    if (text.isEmpty()) return out;
    // Dates and category names repeat: their extents are measured once a print.
    const QStringList lines = wordExtent(text) <= at.width ? QStringList{text} : wrapLines(text, at.width, {});
    for (const QString &line : lines)
        out << Piece{line, centredIn(line, marginLeft() + at.x, at.width)};
    return out;
}

int rbc_prntMain::prnt_logWrap(const QList<QList<Piece>> &lines, const QColor &colour)
{
    rbc_prntPage *g = prntOutput();
    if (!g) return 0;
    int onPage = 0;
    const int step = g->textAscent() + 2 * g->penHeight();
    int y = prntLinePos();
    g->setForeColor(colour);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A row taller than the room left on an empty page goes on over the next.
        if (i > 0 && y + g->textDescent() > marginBottom()) {
            nextPage();
            prnt_logHeader(pCol.text(kChdr));
            y = prntLinePos();
            g->setForeColor(colour);
            onPage = 0;
        }
        for (const Piece &piece : lines[i]) g->drawString(piece.text, piece.x, y);
        if (!lines[i].isEmpty()) markDrawn();
        y += step;
        ++onPage;
    }
    return onPage;
}

void rbc_prntMain::prnt_kvJLMain(const entryRow &row)
{
    rbc_prntPage *g = prntOutput();
    if (!g) return;
    const QColor colour = row.priv ? prnt_huePrivate() : kBlack;
    const QString text = row.hide ? plainText(row.desc) : row.desc;
    const QString tag = row.ntag > 0 ? noteTag(row.ntag) : QString();
    const int step = g->textAscent() + 2 * g->penHeight();
    const int th = g->textHeight();

    // Each part's lines on the bands of the row, band by band: a band is as
    // tall as its tallest part.
    QList<Piece> parts[4];
    parts[1] = prnt_logCell(row.sdat, m_places[1]);
    parts[2] = prnt_logCell(row.edat, m_places[2]);
    parts[3] = prnt_logCell(row.ctag, m_places[3]);
    if (!text.isEmpty()) {
        const QStringList desc =
            wrapLines(text, m_places[0].width, tag.isEmpty() ? tag : QLatin1Char(' ') + tag, true);
        for (qsizetype i = 0; i < desc.size(); ++i)
            parts[0] << Piece{i == 0 && !tag.isEmpty() ? desc[i] + QLatin1Char(' ') + tag : desc[i],
                              marginLeft() + m_places[0].x};
    }
    QList<QList<Piece>> lines;
    int cellLines = 0; // the lines of the bands without the text
    for (int band = 0, first = 0;; ++band) {
        int tallest = 0, tallestCell = 0;
        bool any = false;
        for (int i : {1, 2, 3, 0}) {
            if (m_places[i].band != band) continue;
            any = true;
            tallest = qMax(tallest, int(parts[i].size()));
            if (i != 0) tallestCell = qMax(tallestCell, int(parts[i].size()));
            for (qsizetype j = 0; j < parts[i].size(); ++j) {
                while (lines.size() <= first + j) lines << QList<Piece>();
                lines[first + j] << parts[i][j];
            }
        }
        if (!any) break;
        cellLines += tallestCell;
        first += tallest;
    }
    // The height the row takes: its lines and a text height; an empty text
    // takes a text height and two ascents, a text of blanks one text height.
    const int textLines = int(parts[0].size());
    int h = 0;
    if (m_stacked) {
        h = (cellLines + textLines) * step + th;
        if (text.isEmpty()) h = qMax(h, th + 2 * g->textAscent());
    } else {
        h = text.isEmpty() ? th + 2 * g->textAscent() : textLines * step + th;
        if (cellLines > 1) h = qMax(h, cellLines * step + th);
    }

    // A row that would reach below the bottom limit starts the next page,
    // unless it is the first on its page already.
    const int below = int(qMax<qsizetype>(1, lines.size()) - 1) * step + g->textDescent();
    if (m_rowOnPage && prntLinePos() + below > marginBottom()) {
        nextPage();
        prnt_logHeader(pCol.text(kChdr));
    }
    // A row that went on over pages ends a text height below its last line.
    const int onLastPage = prnt_logWrap(lines, colour);
    if (onLastPage != lines.size()) h = onLastPage * step + th;
    // A row that reaches the bottom limit leaves the next page to what
    // follows it: the next row starts it under the header row, a note
    // without; after the last, no page is begun.
    nextLine(h);
    m_rowOnPage = true;
}

void rbc_prntMain::prnt_noteKvJL(int index, const noteRow &row)
{
    rbc_prntPage *g = prntOutput();
    if (!g) return;
    const QString text = row.hide ? plainText(row.desc) : row.desc;
    if (text.isEmpty()) return;
    const QString tag = noteTag(index + 1);
    // Every line starts at the left margin behind the tag or the indent and
    // ends within the right one.
    const int width = printWidth();
    const QString prefix = wordWidth(tag) >= wordWidth(kIndent) ? tag : kIndent;
    g->setForeColor(kBlack);

    QStringList lines;
    for (const QString &paragraph : paragraphs(text)) {
        const QString p = trimBlanks(paragraph);
        if (p.isEmpty()) lines << QStringLiteral(" ");
        else lines << wrapLines(p, width, prefix);
    }

    const int step = g->textAscent() + 2 * g->penHeight();
    int y = prntLinePos();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line that would reach below the bottom limit goes to the next page.
        if (pageUsed() && y + g->textDescent() > marginBottom()) {
            nextPage();
            y = prntLinePos();
        }
        g->drawString((i == 0 ? tag : kIndent) + lines[i], marginLeft(), y);
        markDrawn();
        y += step;
    }
    nextLine((y - prntLinePos()) + g->textHeight());
}
