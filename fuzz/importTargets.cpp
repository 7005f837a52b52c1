/*
 * Feeds raw bytes to one import parser chosen by target name and reports whether the bytes were
 * accepted, what they gave and which rule, if any, was broken. run() looks the name up in the
 * table of targets(), and the driver found there fills an Outcome of its own, so no result carries
 * over from one input to the next. Drivers that read text values pass each to checkCsvValue(). The
 * import drivers end in checkOutcome() unless an earlier fault returns first, while prefsFile()
 * applies its own rules. Record counts must be final before checkOutcome(), which holds them
 * against the refusal.
 */
#include "importTargets.h"
#include "typedNamesTarget.h"

#include "formats/mExportText.h"
#include "formats/mImportRecords.h"
#include "store/mPrefKeys.h"
#include "store/mPrefsFile.h"

#include <QBuffer>

#include <functional>

using namespace mImportFile;

namespace importTargets {

namespace {

// The format numbers that the readers of mImportRecords take; journal(), categories() and bio()
// pass them on unchanged.
constexpr int kCSV = 1;
constexpr int kXML = 4;

// Lines as an editor counts them: CR, LF and CR LF each end one.
int physicalLines(const QByteArray &bytes)
{
    // Counting starts at 1, so an empty input has one line and a closing line end opens another:
    // "a\r\nb" gives 2 and "a\n" also gives 2. This makes the last allowed position in
    // checkOutcome() the line after a final line end.
    int n = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The CR of a CR LF is passed over and its LF counted. The size test comes first, so a CR
        // as the last byte counts without a read past the end.
        if (bytes[i] == '\n') ++n;
        else if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ++n;
    }
    return n;
}

// The rules every outcome keeps (see the header).
void checkOutcome(const QByteArray &bytes, Outcome &out)
{
    // An accepted input has just this one rule here; the tests below it are for refusals.
    if (out.read) {
        if (out.failure.isSet()) out.fault = QStringLiteral("accepted with a failure: ") + out.failure.text();
        return;
    }
    // The chain stops at the first rule that fails. The record count comes last and works only
    // because the drivers count what is left after a refused read too.
    if (!out.failure.isSet()) out.fault = QStringLiteral("refused without a reason");
    else if (out.failure.kind == Failure::Kind::Empty && !bytes.isEmpty())
        out.fault = QStringLiteral("a file with bytes refused as empty");
    else if (out.failure.kind == Failure::Kind::Damaged
             && (out.failure.line < 1 || out.failure.line > physicalLines(bytes)))
        out.fault = QStringLiteral("refused without a position in the file: ") + out.failure.text();
    else if (out.records != 0) out.fault = QStringLiteral("refused but kept %1 records").arg(out.records);
}

// A text read from a file holds no NUL, which no stored text keeps, and,
// written again as a CSV value, reads back the same (each line end as the one
// the line-end escape stands for).
void checkCsvValue(const QString &text, Outcome &out)
{
    // The first fault stays, so a loop over many values reports the earliest bad one.
    if (!out.fault.isEmpty()) return;
    if (text.contains(QChar(0))) {
        out.fault = QStringLiteral("a text read holds a NUL: ") + text.left(40);
        return;
    }
    const QString end = lineEnd().toString();
    QString expected = text;
    // CR LF has to go first, or its two characters would become two line ends. With LF as the end,
    // "a\r\nb\rc" becomes "a\nb\nc".
    expected.replace(QStringLiteral("\r\n"), end).replace(QStringLiteral("\r"), end).replace(QStringLiteral("\n"), end);
    if (mExportText::unescape(mExportText::csvValue(text), lineEnd()) != expected)
        out.fault = QStringLiteral("a text does not read back from its CSV value: ") + text.left(40);
}

// Every block of every table name, read the way the parsers read it: the
// journal's and the categories' blocks up to "table,end", a bio block one line.
Outcome csvBlocks(const QByteArray &bytes)
{
    Outcome out;
    Lines lines;
    // blocksClosed() runs only on a line list that was read in full. A refusal by either of the
    // two leaves the count at 0.
    if (!csvLines(bytes, lines, out.failure) || !blocksClosed(lines, out.failure)) {
        checkOutcome(bytes, out);
        return out;
    }
    static const std::pair<const char *, BlockEnd> tables[] = {
        {"main", BlockEnd::Closed}, {"kvJL", BlockEnd::Closed}, {"clas", BlockEnd::Closed}, {"logn", BlockEnd::OneRow},
        {"gnrl", BlockEnd::OneRow}, {"medi", BlockEnd::OneRow}, {"refr", BlockEnd::OneRow}};
    // Taken as accepted until a table refuses; nothing below sets it back to true.
    out.read = true;
    for (const auto &[table, end] : tables) {
        {
            // Each pass goes on from where the last block ended, so two blocks of one table count
            // as two records.
            for (int from = 0; from < lines.size();) {
                Block block;
                Failure failure;
                if (!tableBlock(lines, QLatin1StringView(table), from, end, block, failure)) {
                    if (out.read) out.failure = failure; // the first refusal is the one told
                    // The break leaves only this table. The tables after it are still read, so
                    // their value lines are checked even when the input is already refused.
                    out.read = false;
                    break;
                }
                if (!block.found) break;
                ++out.records;
                for (int row : block.rows) {
                    // The first two lines of a block are no value lines: with a start of 4, row 6
                    // is the first one allowed. The upper bound also protects the lines[row]
                    // lookups that follow.
                    if (row <= block.start + 1 || row >= lines.size()) {
                        out.fault = QStringLiteral("a value line out of its block");
                        return out;
                    }
                    if (fields(lines[row].text).size() != block.columns.size()) {
                        out.fault =
                            QStringLiteral("a value line of line %1 with a wrong field count").arg(lines[row].number);
                        return out;
                    }
                }
                for (int row : block.rows)
                    if (lines[row].text.contains(QChar(0))) {
                        out.fault = QStringLiteral("a value line of line %1 holds a NUL").arg(lines[row].number);
                        return out;
                    }
                // The results are dropped. The calls are there to run the lookup over whatever
                // column names the input brought, with "id" and "desc" present or not.
                column(block.columns, QLatin1StringView("id"));
                column(block.columns, QLatin1StringView("desc"), false);
                // Without progress here the loop would read the same block for ever.
                if (block.next <= from) {
                    out.fault = QStringLiteral("a block that ends before it starts");
                    return out;
                }
                from = block.next;
            }
        }
    }
    // Blocks of other tables may have been counted before or after the refusal; a refused input
    // keeps none of them.
    if (!out.read) out.records = 0;
    checkOutcome(bytes, out);
    return out;
}

// What a reader of XML hands over, every element's text asked for.
class Recorder : public XmlHandler {
public:
    QStringList events;
    qsizetype mostAttributes = 0;
    bool start(const XmlStart &e) override
    {
        // The maximum is kept apart from the events because xmlSections() holds it against
        // kMaxAttributes.
        mostAttributes = qMax(mostAttributes, e.attributeCount);
        QString event = QStringLiteral("<%1 %2 %3:%4").arg(e.name).arg(e.depth).arg(e.line).arg(e.column);
        for (qsizetype k = 0; k < e.attributeCount; ++k)
            event += u' ' + e.attributes[k].first.toString() + u'=' + e.attributes[k].second.toString();
        events << event;
        return true;
    }
    // The text is filled in last, so a "%1" inside it is not taken for a place marker.
    void end(int depth, QString &text) override { events << QStringLiteral(">%1 %2").arg(depth).arg(text); }
    // Drops what was handed over so far, so that the comparison sees only the events since the
    // last restart.
    void restart() override
    {
        events.clear();
        mostAttributes = 0;
    }
};

// The document and its sections; the fastest reader hands over what
// QXmlStreamReader does, or refuses as it does.
Outcome xmlSections(const QByteArray &bytes)
{
    Outcome out;
    Recorder fastest, qt;
    Failure fastestFailure, qtFailure;
    const bool fastestRead = xmlStream(bytes, fastest, fastestFailure);
    // The Qt reader runs in the first operand, so it has always run before the texts and events
    // are compared. Events count for refused inputs too: both readers must have handed over the
    // same ones up to the refusal.
    if (fastestRead != xmlStream(bytes, qt, qtFailure, XmlReader::QtOnly) || fastestFailure.text() != qtFailure.text()
        || fastest.events != qt.events) {
        out.fault = QStringLiteral("the readers of XML differ");
        return out;
    }
    if (fastestRead && fastest.mostAttributes > kMaxAttributes) {
        out.fault = QStringLiteral("an element of %1 attributes was read").arg(fastest.mostAttributes);
        return out;
    }
    Node root;
    out.read = xmlDocument(bytes, root, out.failure);
    if (out.read) {
        static const char16_t *const paths[] = {u"/Halvorn/LogEntries",       u"/Halvorn/LogNotes",
                                                u"/Halvorn/CustomCategories", u"/Halvorn/UserBio",
                                                u"/Halvorn/UserBio/Login",    u"/Halvorn/UserBio/General",
                                                u"/Halvorn/UserBio/Medical",  u"/Halvorn/UserBio/Contact"};
        // A section adds itself and its direct children, so one with 3 children adds 4. Login and
        // its neighbours count once under UserBio and again by their own path; the sum is a
        // measure, not a number of distinct elements.
        for (const char16_t *path : paths)
            if (const Node *node = section(root, QStringView(path))) out.records += node->children.size() + 1;
    }
    checkOutcome(bytes, out);
    return out;
}

Outcome journal(const QByteArray &bytes, int format)
{
    Outcome out;
    mImportRecords::Journal j;
    out.read = mImportRecords::readJournal(bytes, format, j, out.failure);
    // Counted whether or not the read was accepted, so entries left behind by a refusal come out
    // as a fault in checkOutcome().
    out.records = j.entries.size() + j.notes.size();
    for (const mImportRecords::Entry &e : j.entries) checkCsvValue(e.desc, out);
    for (const mImportRecords::Note &n : j.notes) checkCsvValue(n.desc, out);
    for (int k = 0; k < j.notes.size(); ++k) {
        // The pointer comparison needs noteOf() to point into j.notes itself. For notes filed
        // under 7, 9, 7 an answer of index 2 for 7 would pass at k = 2 but fail at k = 0, so the
        // whole loop is needed to prove that the first one is given.
        const mImportRecords::Note *first = j.noteOf(j.notes[k].main);
        if (!first || first > &j.notes[k] || first->main != j.notes[k].main) {
            out.fault = QStringLiteral("the note of an entry is not the first one filed under it");
            break;
        }
    }
    checkOutcome(bytes, out);
    return out;
}

Outcome categories(const QByteArray &bytes, int format)
{
    Outcome out;
    QList<mImportRecords::Category> list;
    out.read = mImportRecords::readCategories(bytes, format, list, out.failure);
    // Counted after a refusal as well, as in journal().
    out.records = list.size();
    for (const mImportRecords::Category &c : list) checkCsvValue(c.name, out);
    checkOutcome(bytes, out);
    return out;
}

Outcome bio(const QByteArray &bytes, int format)
{
    Outcome out;
    mImportRecords::Bio b;
    out.read = mImportRecords::readBio(bytes, format, b, out.failure);
    // Counts single values over the four sections, not sections or owners.
    out.records = b.logn.size() + b.gnrl.size() + b.medi.size() + b.refr.size();
    if (b.hasLogin && !b.logn.contains(QStringLiteral("id"))) out.fault = QStringLiteral("an owner without a login id");
    for (const mImportRecords::Section *sec : {&b.logn, &b.gnrl, &b.medi, &b.refr})
        for (const QString &value : *sec) checkCsvValue(value, out);
    checkOutcome(bytes, out);
    return out;
}

// The preferences file: read over the defaults, a file is whole only when it
// ends with its last entry (one byte more makes it not whole), a whole one
// written again reads back whole to the same values, and no reading adds a key.
Outcome prefsFile(const QByteArray &bytes)
{
    Outcome out;
    const auto readInto = [](const QByteArray &from, Dictionary &prefs) {
        // QBuffer wants a byte array it may write to, so the const input is copied first.
        QByteArray copy = from;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        return mPrefsFile::read(in, prefs);
    };
    Dictionary defaults;
    // A fixed folder keeps the result of an input independent of who runs it.
    mPrefKeys::setDefaults(defaults, QStringLiteral("/home/someone/Documents"));
    Dictionary prefs = defaults;
    const mPrefsFile::Reading reading = readInto(bytes, prefs);
    if (prefs.keys() != defaults.keys()) {
        out.fault = QStringLiteral("the reading changed the set of keys");
        return out;
    }
    out.read = reading.whole;
    if (!out.read) {
        // The reader tells only that the file is not whole, so the failure is made here. It has no
        // position, which only the Damaged kind must have.
        out.failure = {QStringLiteral("The file is no whole preferences file"), 0, 0, Failure::Kind::Foreign};
        return out;
    }
    // A whole file without a key still counts as one record.
    out.records = qMax<qsizetype>(reading.keys.size(), 1);
    Dictionary again = defaults;
    // The byte is appended to the full input, a NUL included. What these readings leave in `again`
    // is not looked at, which is why it is set back to the defaults afterwards.
    for (const char after : {'\0', 'x', '\x04'})
        if (readInto(bytes + after, again).whole) {
            out.fault = QStringLiteral("a file with a byte after its last entry read as whole");
            return out;
        }
    again = defaults;
    if (!readInto(mPrefsFile::write(prefs, {}), again).whole || !(again == prefs))
        out.fault = QStringLiteral("a whole file written again does not read back the same");
    return out;
}

// A std::function holds both the plain drivers and the lambdas that fix a format.
struct Entry {
    const char *name;
    std::function<Outcome(const QByteArray &)> run;
};

// Built at the first call and kept. The order is the one names() gives, and of two equal names
// run() would reach only the first.
const QList<Entry> &targets()
{
    static const QList<Entry> all = {
        {"csv_blocks", csvBlocks},
        {"xml_sections", xmlSections},
        {"journal_csv", [](const QByteArray &b) { return journal(b, kCSV); }},
        {"journal_xml", [](const QByteArray &b) { return journal(b, kXML); }},
        {"categories_csv", [](const QByteArray &b) { return categories(b, kCSV); }},
        {"categories_xml", [](const QByteArray &b) { return categories(b, kXML); }},
        {"bio_csv", [](const QByteArray &b) { return bio(b, kCSV); }},
        {"bio_xml", [](const QByteArray &b) { return bio(b, kXML); }},
        {"typed_names", typedNames},
        {"prefs_file", prefsFile},
    };
    return all;
}

} // namespace

QStringList names()
{
    QStringList out;
    for (const Entry &t : targets()) out.append(QLatin1String(t.name));
    return out;
}

// An unknown name gives a default Outcome, whose `known` is false; fuzz_target.cpp aborts on that.
Outcome run(const QString &target, const QByteArray &bytes)
{
    for (const Entry &t : targets()) {
        if (target != QLatin1String(t.name)) continue;
        Outcome out = t.run(bytes);
        // Set here because no driver sets it.
        out.known = true;
        return out;
    }
    return {};
}

} // namespace importTargets
