/*
 * Turns a preferences dictionary into its binary form and back, and puts names to settings for
 * messages to a person. Reading goes strictly forward through the bytes and overlays a dictionary
 * that must already hold its keys; an early return leaves `whole` false, while values stored up to
 * then stay. The keys it reports can be passed to settingsOtherThan as `taken`, which then words
 * the settings that got nothing from the file. Writing uses the same layout and picks each type
 * code from the value's own type.
 */
#include "store/mPrefsFile.h"

#include "store/mColour.h"
#include "store/mPrefKeys.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>

namespace mPrefsFile {

namespace {
// QIODevice::read may give fewer bytes than asked for, or -1 on an error; both count as failure,
// so a caller never uses a half-filled buffer.
bool readExact(QIODevice &in, char *buf, qint64 n) { return n >= 0 && in.read(buf, n) == n; }
// The automatic-login digest: an MD5, 16 raw bytes.
constexpr qsizetype kDigestBytes = 16;
// The key is four bytes without a terminating zero, so its length must be given. Letter case is
// ignored as in the other key comparisons here, so "APWD" gets the digest's treatment too.
bool isDigest(const char *key) { return QString::fromLatin1(key, 4).compare(mPrefKeys::apwd, Qt::CaseInsensitive) == 0; }
// A key is four printable ASCII characters.
bool isKey(const char *key)
{
    // The space, 0x20, is within the range, which lets through the padding that write puts after a
    // key shorter than four characters.
    for (int k = 0; k < 4; ++k)
        if (uchar(key[k]) < 0x20 || uchar(key[k]) > 0x7E) return false;
    return true;
}
// What an entry of a reserved type code holds: the byte 4, then "RSVD".
constexpr char kReserved[5] = {4, 'R', 'S', 'V', 'D'};
} // namespace

Reading read(QIODevice &in, Dictionary &prefs)
{
    Reading r;
    char len = 0;
    if (!readExact(in, &len, 1)) return r;
    // Read as unsigned, so the version text may have up to 255 bytes. It is read only to get past
    // it: its content isn't compared with anything.
    const int versionLen = static_cast<unsigned char>(len);
    QByteArray version(versionLen, '\0');
    if (!readExact(in, version.data(), versionLen)) return r;

    char countByte = 0;
    if (!readExact(in, &countByte, 1)) return r;
    // Read as signed: the bytes 0x80 to 0xFF become -128 to -1 and are refused below, so a file
    // holds at most 127 entries.
    const int count = static_cast<qint8>(countByte);
    if (count < 0) return r;

    for (int n = 0; n < count; ++n) {
        char key[4];
        char code = 0;
        if (!readExact(in, key, 4) || !readExact(in, &code, 1) || !isKey(key)) return r;
        QVariant value;
        switch (static_cast<qint8>(code)) {
        case Int32: {
            uchar b[4];
            if (!readExact(in, reinterpret_cast<char *>(b), 4)) return r;
            // Put together from the high byte down, so the result doesn't depend on the machine's
            // own byte order: 00 00 01 2C gives 300. Each byte is widened to quint32 first, as
            // shifting a promoted int by 24 could run into its sign bit.
            value = qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
            break;
        }
        case Text: {
            uchar b[4];
            if (!readExact(in, reinterpret_cast<char *>(b), 4)) return r;
            const qint32 bytes = qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
            // A damaged length (negative, or more than is left) ends the file.
            if (bytes < 0 || (!in.isSequential() && bytes > in.size() - in.pos())) return r;
            QByteArray text = in.read(bytes);
            // A sequential device can't tell its size beforehand, so there a length beyond the
            // data shows only here, as a short read.
            if (text.size() != bytes) return r;
            // The automatic-login digest is raw bytes, not text.
            if (isDigest(key)) value = text;
            else value = QString::fromUtf8(text);
            break;
        }
        case Boolean: {
            char b = 0;
            if (!readExact(in, &b, 1)) return r;
            value = b != 0;
            break;
        }
        case Colour: {
            uchar rgb[3];
            if (!readExact(in, reinterpret_cast<char *>(rgb), 3)) return r;
            value = QVariant::fromValue(mColour{rgb[0], rgb[1], rgb[2]});
            break;
        }
        default: {
            // Reserved: the key keeps its value. Any other five bytes are no
            // entry of a preferences file.
            char skip[5];
            if (!readExact(in, skip, 5) || memcmp(skip, kReserved, 5) != 0) return r;
            // Goes on with the entry loop, not just out of the switch: nothing is stored and the
            // key isn't reported, so settingsOtherThan counts its setting among those not taken
            // from the file.
            continue;
        }
        }
        // A digest is only ever a text of 16 raw bytes (an MD5): any other value
        // (a damaged or foreign file) is dropped, so it never reaches the
        // credential store over the digest held there.
        if (isDigest(key) && (value.typeId() != QMetaType::QByteArray || value.toByteArray().size() != kDigestBytes))
            continue;
        // An entry with an unknown key has been read in full by now, so leaving it out doesn't put
        // the next entry out of step.
        const QString k = QString::fromLatin1(key, 4);
        if (prefs.hasKey(k)) {
            prefs.setValue(k, value);
            r.keys << k;
        }
    }
    // Whole only where the file ends with its last entry: bytes after it make
    // it some other file that happens to start like one.
    char after = 0;
    // Only 0 means the end was reached: a further byte gives 1 and a failed read -1, and both
    // leave `whole` false.
    r.whole = in.read(&after, 1) == 0;
    return r;
}

QByteArray write(const Dictionary &prefs, const QStringList &skip)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    // The length byte and the three characters go out separately because QDataStream's own text
    // operator would write a four-byte length and a terminating zero, which read doesn't expect.
    s << quint8(3);
    s.writeRawData("1.1", 3);

    // The skipped keys are sorted out before anything is written, since the count stands ahead of
    // the entries and must equal their number.
    QStringList keys;
    for (const auto &k : prefs.keys())
        if (!skip.contains(k, Qt::CaseInsensitive)) keys << k;
    // The count must stay within 127, the most a signed byte holds; the defaults of
    // mPrefKeys::setDefaults make 31.
    s << qint8(keys.size());

    for (const auto &k : keys) {
        // Exactly four bytes whatever the key's length: "ab" gets two spaces and a longer key is
        // cut, so the type code is where read looks for it.
        const QByteArray key = k.toLatin1().leftJustified(4, ' ', true);
        s.writeRawData(key.constData(), 4);
        const QVariant v = prefs.value(k);
        if (v.typeId() == qMetaTypeId<mColour>() || v.typeId() == QMetaType::QColor) {
            // A QColor converts through the application's registered conversion.
            const mColour c = v.value<mColour>();
            s << qint8(Colour) << c.red << c.green << c.blue;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: s << qint8(Boolean) << quint8(v.toBool() ? 1 : 0); break;
        // All these integer kinds share the one 32-bit code, so a value must lie within the range
        // of qint32.
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: s << qint8(Int32) << qint32(v.toInt()); break;
        default: {
            // A byte array goes out raw, which keeps a digest's 16 bytes intact. The length
            // written is that of the converted bytes, not of the characters: "é" counts as 2.
            const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            s << qint8(Text) << qint32(bytes.size());
            s.writeRawData(bytes.constData(), int(bytes.size()));
            break;
        }
        }
    }
    return out;
}

QString setting(const QString &key)
{
    // Built once, on the first call. The two account keys, auid and aunm, have the same words on
    // purpose: settingsOtherThan drops repeats by comparing words.
    static const QList<std::pair<QString, QString>> words{
        {mPrefKeys::lfnt, QStringLiteral("the list font")},
        {mPrefKeys::lsiz, QStringLiteral("the list font size")},
        {mPrefKeys::dprv, QStringLiteral("colouring private entries in the list")},
        {mPrefKeys::dhue, QStringLiteral("the colour of private entries")},
        {mPrefKeys::umrk, QStringLiteral("colouring entries with uncertain dates")},
        {mPrefKeys::uhue, QStringLiteral("the colour of entries with uncertain dates")},
        {mPrefKeys::pfnt, QStringLiteral("the print font")},
        {mPrefKeys::psiz, QStringLiteral("the print font size")},
        {mPrefKeys::pprv, QStringLiteral("printing private entries")},
        {mPrefKeys::pmrk, QStringLiteral("marking private entries in print")},
        {mPrefKeys::phue, QStringLiteral("the print colour of private entries")},
        {mPrefKeys::pbio, QStringLiteral("the bio data printed")},
        {mPrefKeys::pnte, QStringLiteral("printing notes")},
        {mPrefKeys::xfmt, QStringLiteral("the export format")},
        {mPrefKeys::xpth, QStringLiteral("the export folder")},
        {mPrefKeys::xprv, QStringLiteral("exporting private entries")},
        {mPrefKeys::xbio, QStringLiteral("the bio data exported")},
        {mPrefKeys::xnte, QStringLiteral("exporting notes")},
        {mPrefKeys::spth, QStringLiteral("the place of the data folder")},
        {mPrefKeys::mflg, QStringLiteral("the confirmation questions")},
        {mPrefKeys::cuse, QStringLiteral("presetting a category")},
        {mPrefKeys::ckey, QStringLiteral("the preset category")},
        {mPrefKeys::alog, QStringLiteral("automatic login")},
        {mPrefKeys::auid, QStringLiteral("the automatic login's account")},
        {mPrefKeys::aunm, QStringLiteral("the automatic login's account")},
        {mPrefKeys::wtQn, QStringLiteral("the report server link")},
        {mPrefKeys::mhst, QStringLiteral("the report server's host")},
        {mPrefKeys::mprt, QStringLiteral("the report server's port")},
    };
    for (const auto &[k, w] : words)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return w;
    return {};
}

QStringList settingsOtherThan(const Dictionary &prefs, const QStringList &taken)
{
    QStringList out;
    for (const QString &key : prefs.keys()) {
        if (taken.contains(key, Qt::CaseInsensitive)) continue;
        const QString w = setting(key);
        // Keys without words are passed over. With both auid and aunm missing from `taken` their
        // shared words come once; with only one of them missing they still come.
        if (!w.isEmpty() && !out.contains(w)) out << w;
    }
    return out;
}

} // namespace mPrefsFile
