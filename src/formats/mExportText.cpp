#include "mExportText.h"

namespace mExportText {

namespace {
QString g_bundleId = QStringLiteral("net.brondwick.halvorn");

const QString kICalHead = QStringLiteral("BEGIN:VCALENDAR\r\rCOMMENT:basic header information\rCALSCALE:GREGORIAN\r"
                                         "PRODID:Brondwick;Halvorn 1.1\rVERSION:1.0.0\r\r");
const QString kXhtmlTitle = QStringLiteral("Halvorn Record Export");

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= '9') return u - '0';
    return (u | 0x20) - 'a' + 10;
}

// "\x" and two hex digits start at i.
bool isEscapeAt(QStringView text, qsizetype i)
{
    return i + 3 < text.size() && text[i] == QLatin1Char('\\') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))
        && isHex(text[i + 2]) && isHex(text[i + 3]);
}

void appendEscape(QString &out, char16_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1String("\\x");
    out += QLatin1Char(digits[(c >> 4) & 0xF]);
    out += QLatin1Char(digits[c & 0xF]);
}

// Is the character at i a line end; how many characters it takes (CR LF is one).
int lineEndAt(const QString &text, qsizetype i)
{
    if (text[i] == QLatin1Char('\r')) return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? 2 : 1;
    return text[i] == QLatin1Char('\n') ? 1 : 0;
}

QString escapeMarkup(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"':
            if (attribute) {
                out += QLatin1String("&quot;");
                continue;
            }
            break;
        case '\r': out += QLatin1String("&#13;"); continue;
        case '\n':
        case '\t':
            if (attribute) {
                out += u == '\n' ? QLatin1String("&#10;") : QLatin1String("&#9;");
                continue;
            }
            break;
        case '\\':
            if (isEscapeAt(text, i)) {
                appendEscape(out, u);
                continue;
            }
            break;
        default: break;
        }
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
            appendEscape(out, u);
        } else if (u == 0xFFFE || u == 0xFFFF) {
            out += QChar(0xFFFD);
        } else if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            } else {
                out += QChar(0xFFFD);
            }
        } else if (c.isLowSurrogate()) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString extension(int format)
{
    switch (format) {
    case CSV: return QStringLiteral(".csv");
    case ICal: return QStringLiteral(".ics");
    case HTML: return QStringLiteral(".htm");
    case XML: return QStringLiteral(".xml");
    default: return QStringLiteral(".txt");
    }
}

QString bundleId() { return g_bundleId; }
void setBundleId(const QString &id) { g_bundleId = id; }

QString xhtmlHead(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r"
                          "        \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r"
                          "<head>\r"
                          "\t<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" />\r"
                          "\t<title>")
        + title
        + QStringLiteral("</title>\r"
                         "\t<meta name=\"generator\" content=\"Halvorn\" />\r"
                         "</head>\r"
                         "<body>\r"
                         "\r");
}

QString xmlHead()
{
    return QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\r<Halvorn type=\"kvJl\" bundle-id=\"")
        + markupAttribute(bundleId()) + QStringLiteral("\">\r\r");
}

QString head(int format)
{
    switch (format) {
    case CSV: return {};
    case ICal: return kICalHead;
    case HTML: return xhtmlHead(kXhtmlTitle);
    case XML: return xmlHead();
    default: return QStringLiteral("<!-- YOUR HEADER GOES HERE -->");
    }
}

QString foot(int format)
{
    switch (format) {
    case CSV: return {};
    case ICal: return QStringLiteral("\rEND:VCALENDAR\r");
    case HTML: return QStringLiteral("\r</body>\r</html>\r");
    case XML: return QStringLiteral("\r</Halvorn>\r");
    default: return QStringLiteral("<!-- YOUR FOOTER GOES HERE -->");
    }
}

QString markup(const QString &text) { return escapeMarkup(text, false); }
QString markupAttribute(const QString &text) { return escapeMarkup(text, true); }

namespace {
// Each line end (CR, LF or the pair) as `lineEnd`; every other character
// through `put`, which appends what stands for it.
template <class Put> QString escapeLines(const QString &text, QLatin1String lineEnd, Put put)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (const int end = lineEndAt(text, i)) {
            out += lineEnd;
            i += end - 1;
        } else {
            put(out, text[i]);
        }
    }
    return out;
}
} // namespace

QString csvValue(const QString &text)
{
    return escapeLines(text, QLatin1String("\\x0D"), [](QString &out, QChar c) {
        const char16_t u = c.unicode();
        if (u == '"' || u == ',' || u == '\\') appendEscape(out, u);
        else out += c;
    });
}

QString icalText(const QString &text)
{
    return escapeLines(text, QLatin1String("\\n"), [](QString &out, QChar c) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == ';' || u == ',') {
            out += QLatin1Char('\\');
            out += c;
        } else if ((u >= 0x20 && u != 0x7F) || u == '\t') {
            out += c;
        }
    });
}

QString unescape(QStringView text, QStringView lineEnd)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype done = 0; // text before `done` is in out
    for (qsizetype i = text.indexOf(u'\\'); i >= 0 && i < n; i = text.indexOf(u'\\', i)) {
        if (!isEscapeAt(text, i)) {
            ++i;
            continue;
        }
        out += text.mid(done, i - done);
        const char16_t c = char16_t(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
        if (c == 0x0D && !lineEnd.isNull()) out += lineEnd;
        else out += QChar(c);
        i += 4;
        done = i;
    }
    out += text.mid(done);
    return out;
}

QString unescape(const QString &text, QStringView lineEnd)
{
    if (!text.contains(QLatin1Char('\\'))) return text;
    return unescape(QStringView(text), lineEnd);
}

QString fill(const QString &templ, const Fills &values)
{
    QList<bool> used(values.size(), false);
    QString out;
    out.reserve(templ.size() + 64);
    const qsizetype n = templ.size();
    qsizetype i = 0;
    // The characters a placeholder may start with: any other is copied at once.
    QString starts;
    for (const auto &v : values)
        if (!v.first.isEmpty() && !starts.contains(v.first[0])) starts += v.first[0];
    while (i < n) {
        if (!starts.contains(templ[i])) {
            out += templ[i++];
            continue;
        }
        bool filled = false;
        for (qsizetype k = 0; k < values.size(); ++k) {
            if (used[k] || values[k].first.isEmpty()) continue;
            if (QStringView(templ).mid(i).startsWith(values[k].first)) {
                out += values[k].second;
                used[k] = true;
                i += values[k].first.size();
                filled = true;
                break;
            }
        }
        if (!filled) out += templ[i++];
    }
    return out;
}

} // namespace mExportText
