#include "store/mPrefsFile.h"

#include "store/mColour.h"
#include "store/mPrefKeys.h"

#include <QDataStream>
#include <QIODevice>

namespace mPrefsFile {

namespace {
bool readExact(QIODevice &in, char *buf, qint64 n)
{
    return n >= 0 && in.read(buf, n) == n;
}
} // namespace

void read(QIODevice &in, Dictionary &prefs)
{
    char len = 0;
    if (!readExact(in, &len, 1)) return;
    const int versionLen = static_cast<unsigned char>(len);
    QByteArray version(versionLen, '\0');
    if (!readExact(in, version.data(), versionLen)) return;

    char countByte = 0;
    if (!readExact(in, &countByte, 1)) return;
    const int count = static_cast<qint8>(countByte);

    for (int n = 0; n < count; ++n) {
        char key[4];
        char code = 0;
        if (!readExact(in, key, 4) || !readExact(in, &code, 1)) return;
        QVariant value;
        switch (static_cast<qint8>(code)) {
        case Int32: {
            uchar b[4];
            if (!readExact(in, reinterpret_cast<char *>(b), 4)) return;
            value = qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
            break;
        }
        case Text: {
            uchar b[4];
            if (!readExact(in, reinterpret_cast<char *>(b), 4)) return;
            const qint32 bytes = qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]));
            // A damaged length (negative, or more than is left) ends the file.
            if (bytes < 0 || (!in.isSequential() && bytes > in.size() - in.pos())) return;
            QByteArray text = in.read(bytes);
            if (text.size() != bytes) return;
            // The automatic-login digest is raw bytes, not text.
            if (QString::fromLatin1(key, 4).compare(mPrefKeys::apwd, Qt::CaseInsensitive) == 0)
                value = text;
            else
                value = QString::fromUtf8(text);
            break;
        }
        case Boolean: {
            char b = 0;
            if (!readExact(in, &b, 1)) return;
            value = b != 0;
            break;
        }
        case Colour: {
            uchar rgb[3];
            if (!readExact(in, reinterpret_cast<char *>(rgb), 3)) return;
            value = QVariant::fromValue(mColour{rgb[0], rgb[1], rgb[2]});
            break;
        }
        default: {
            char skip[5];
            if (!readExact(in, skip, 5)) return;
            continue; // reserved: the key keeps its value
        }
        }
        const QString k = QString::fromLatin1(key, 4);
        if (prefs.hasKey(k)) prefs.setValue(k, value);
    }
}

QByteArray write(const Dictionary &prefs, const QStringList &skip)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    s << quint8(3);
    s.writeRawData("1.1", 3);

    QStringList keys;
    for (const auto &k : prefs.keys())
        if (!skip.contains(k, Qt::CaseInsensitive)) keys << k;
    s << qint8(keys.size());

    for (const auto &k : keys) {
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
        case QMetaType::Bool:
            s << qint8(Boolean) << quint8(v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            s << qint8(Int32) << qint32(v.toInt());
            break;
        default: {
            const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            s << qint8(Text) << qint32(bytes.size());
            s.writeRawData(bytes.constData(), int(bytes.size()));
            break;
        }
        }
    }
    return out;
}

} // namespace mPrefsFile
