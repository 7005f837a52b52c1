#pragma once
// The reading terms of the import files, byte for byte: the CSV line list,
// fields and table blocks, the XML document reduced to its elements, and the
// strict readers of keys, Booleans and dates. Widget-free; every failure is
// handed back with the line (and, for XML, the column) it was found at.
//
// CSV: lines end with CR, LF or CR LF; empty lines are dropped; fields are the
// texts between commas (no quoting). A table block is "table,<name>", a column
// line, value lines and "table,end"; every value line must have exactly as many
// fields as the column line.
//
// XML: a document with a DOCTYPE is refused (no entity is ever expanded);
// comments, processing instructions and the white space between elements are
// no nodes; only elements are records. An element without child elements keeps
// its whole text, even one of blanks only. The document is read as a stream
// (xmlStream); xmlDocument builds the tree of a small one from it.
//
// Bytes (widget-free, src/formats): `mImportFile` reads the terms of the files: `readFile` (refused by its size alone
// past `kMaxFileBytes`; read in parts, up to the first byte that is no text), `csvLines` (CR, LF or CR LF end a line;
// empty lines dropped; each line keeps its number in the file; a byte that is not UTF-8, or a NUL, which no stored text
// keeps, is refused at its line and column, and nothing after it is read), `fields`, `tableBlock` (a value line must have as many fields as its
// column line), `blocksClosed` (every block closes with "table,end"; the bio blocks of one line each share one),
// `xmlStream(bytes, handler)` (hands each element's start and end with its text to an `XmlHandler` as it is read: an
// entity reference or nesting past 32 is refused; a DOCTYPE, and an element with more attributes than any
// file of the program could have (64; its own have four at most, and others are passed over), are refused at their
// start before a reader compares their declarations or attributes, so that no file takes time in the square of its
// size: the reader of plain XML counts them as it goes, and a document it does not take is looked at first in one pass
// over it in its own encoding;
// a byte that is not UTF-8 is told at its own line and column, not where the reader stopped; white space between
// elements is dropped, a leaf's text is kept whole; the plain XML the export writes is read by a reader of its own,
// anything else by QXmlStreamReader, and the fuzz target xml_sections checks both hand over the same), `xmlDocument`
// (the `Node` tree made from it, for the small bio file), `section(root, "/Halvorn/...")` (exactly one match), and the
// strict values `readKey`/`readBool`/`readDate`/ `readOptionalDate` ("" and "----" are none)/`readNumber`.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>

namespace mImportFile {

// What went wrong and where (line and column from 1; 0 when unknown).
struct Failure {
    // Damaged: a file of the program's kind that breaks a rule at a place;
    // the whole file is refused as such when it is empty (0 bytes) or is no
    // export of the program at all (no block or element it writes).
    // TooLarge: larger than any file the program imports (kMaxFileBytes),
    // refused before a byte is read.
    enum class Kind { Damaged, Empty, Foreign, TooLarge };
    QString what;
    int line = 0;
    int column = 0;
    Kind kind = Kind::Damaged;
    bool isSet() const { return !what.isEmpty(); }
    // "what (line N)" or "what (line N, column M)".
    QString text() const;
};
// The largest file an import reads: 1 GB (a journal of a million entries
// exports well under half of it). A larger one is refused by its size alone.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// The refusals of a whole file.
Failure emptyFile();
Failure foreignFile();
// "The file is 20.0 GB, larger than any file Halvorn imports (1 GB at most)".
Failure tooLarge(qint64 bytes);
// The machine could not hand out the memory a file's reading needed.
Failure outOfMemory();

// What ends the reading of a file before its end: in a CSV file (Utf8) a NUL
// or a byte that is no UTF-8, in an XML file (Markup) a NUL, unless the
// document is in UTF-16 or UTF-32 (by its first bytes); nothing (Bytes).
enum class TextKind { Bytes, Utf8, Markup };

// The file at `path`, whole, or up to and with the first byte that `kind`
// takes for no text: the parser tells that byte at its own line and column,
// and nothing after it is read. A file larger than kMaxFileBytes (also one
// that grows past it while read) is refused as tooLarge, and one the memory
// can't hold as outOfMemory. False with `failure` (the system's reason) when
// it can't be opened or read. A large file is read into memory the system can
// hand out in large pages, which is much cheaper to fill and walk.
bool readFile(const QString &path, QByteArray &bytes, Failure &failure, TextKind kind = TextKind::Bytes);

// The system's end-of-line text, which the line-end escape "\x0D" stands for.
QStringView lineEnd();

// ---- CSV -----------------------------------------------------------------------------
struct Line {
    QString text;
    int number = 0; // line in the file, from 1
};
using Lines = QList<Line>;

// The non-empty lines of UTF-8 bytes (a byte-order mark is skipped). False
// with `failure` at the first byte that is no UTF-8 or a NUL (its line and column),
// which ends the lines: those before it are read all the same (the line it is
// on up to it), so that the caller can first tell whether the file is of its
// kind at all.
bool csvLines(const QByteArray &bytes, Lines &lines, Failure &failure);
// The fields of a line, split at every comma.
QStringList fields(const QString &line);
// The same as views into the line (out is emptied first; its room is kept).
void fields(QStringView line, QList<QStringView> &out);
// A whole-line comparison without regard to case.
bool isLine(const QString &line, QLatin1StringView text);

// One table block.
struct Block {
    bool found = false;
    int start = -1;      // index of the start line in the list
    QStringList columns; // the column line's fields
    QList<int> rows;     // indices of the value lines
    int next = -1;       // index of the line after the block
};
// How a block's value lines end.
enum class BlockEnd {
    Closed, // up to "table,end", which must be there
    OneRow, // exactly one value line (the bio blocks, closed together later)
};
// True when the list holds a start line of one of the program's tables
// ("table,main", "table,kvJL", "table,clas" and the bio tables).
bool hasProgramBlock(const Lines &lines);
// Every block is closed: after each start line, "table,end" follows before
// the list ends (the bio blocks, of one value line each, share one closing
// line). False with `failure` at the start line of the block left open.
bool blocksClosed(const Lines &lines, Failure &failure);
// Finds the first block "table,<name>" at index `from` or later and reads it.
// False with `failure` set when the block is cut short, has no closing line,
// or a value line's field count differs from the column line. A missing block
// is no failure (found stays false).
bool tableBlock(const Lines &lines, QLatin1StringView name, int from, BlockEnd end, Block &block, Failure &failure);
// The column index of a name (without regard to case), the last one when
// `last`, else the first; -1 when absent.
int column(const QStringList &columns, QLatin1StringView name, bool last = true);

// ---- XML ----------------------------------------------------------------------------
// The program's files give an element at most four attributes (a journal's
// section, entry and note elements), and its readers read only those they
// know: others are passed over. Only an element with more attributes than
// this, which no file of the program could have, is refused (at its start,
// before a reader compares them with each other).
constexpr int kMaxAttributes = 64;

struct Node {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;         // the element's own text (not trimmed); empty when none, and
                          // empty when it is white space around child elements
    QList<Node> children; // child elements, in document order
    int line = 0;
    int column = 0;
    // An attribute's value; empty when absent.
    QString attribute(QLatin1StringView name) const;
    bool hasAttribute(QLatin1StringView name) const;
};
// The root element of the document. False with `failure` (line, column) when
// the bytes are no well-formed XML, hold a DOCTYPE, nest too deep or give an
// element more attributes than the program's files (at its start); a UTF-8
// document with a byte that is no UTF-8 is refused at that byte's line and column.
bool xmlDocument(const QByteArray &bytes, Node &root, Failure &failure);

// An element's start as xmlStream hands it over; valid during the call only.
struct XmlStart {
    using Attribute = std::pair<QStringView, QStringView>; // name, value
    int depth = 0;                                         // the root is 1
    QStringView name;
    const Attribute *attributes = nullptr;
    qsizetype attributeCount = 0;
    int line = 0;
    int column = 0;
    // An attribute's value; empty when absent.
    QStringView attribute(QLatin1StringView name) const;
};
// What a reader of the stream does with the elements, in document order.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // An element starts; true when its text is wanted at its end.
    virtual bool start(const XmlStart &element) = 0;
    // The innermost open element ends. `text` is its text as Node::text holds
    // it when start wanted it, else empty; the handler may take it.
    virtual void end(int depth, QString &text) = 0;
    // The reading starts again from the document's beginning (another reader
    // takes it): forget all that was handed over.
    virtual void restart() = 0;
};
// Which reader reads: the fastest that takes the document, or QXmlStreamReader
// alone (to compare; both hand over the same).
enum class XmlReader { Fastest, QtOnly };
// Hands the document's elements to `handler` as the reader meets them, with the
// refusals of xmlDocument (which is made by it); the rest of the document is
// read to its end either way: a false answer is the document's fault only.
// The plain XML the program writes (ASCII names, no comment, processing
// instruction, CDATA or reference but the predefined and character ones, no
// text beside child elements) is read by a reader of that alone, which hands
// over what QXmlStreamReader would; anything else goes to QXmlStreamReader.
bool xmlStream(const QByteArray &bytes, XmlHandler &handler, Failure &failure, XmlReader reader = XmlReader::Fastest);
// The single element at an absolute path of element names ("/Halvorn/LogEntries");
// null when none or several match.
const Node *section(const Node &root, QStringView path);

// ---- strict values -------------------------------------------------------------------
// A decimal 32-bit integer: an optional "-" and digits, nothing else.
bool readKey(QStringView text, qint32 &value);
// "true" or "false" (either case).
bool readBool(QStringView text, bool &value);
// A date "yyyy-mm-dd" that exists; its canonical text.
bool readDate(QStringView text, QString &iso);
// A date, or none: the empty text or "----" give an empty text.
bool readOptionalDate(QStringView text, QString &iso);
// A decimal number ("5.90", "-1", "0").
bool readNumber(QStringView text, double &value);

} // namespace mImportFile
