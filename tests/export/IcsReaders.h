#pragma once
// iCalendar files as other programs read them: the content lines by the
// format's rules (CR LF, at most 75 octets, no blank line), then two
// independent readers, python3-icalendar and python3-vobject (ics_read.py
// beside this file), which must both accept the file and agree on every
// property both of them decode.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QVariantMap>

#include "formats/mExportText.h"

namespace icsread {

// What an export text (lines ended by CR) becomes in an iCalendar file.
inline QByteArray contentLines(const QByteArray &text)
{
    QByteArray out;
    for (const QByteArray &line : text.split('\r')) mExportText::appendIcalLine(out, line);
    return out;
}

// The components found (the calendar first), each property as
// python3-icalendar decodes it (dates yyyy-mm-dd, UTC date-times
// yyyy-mm-ddThh:mm:ssZ, texts unescaped, CATEGORIES a list); false with the
// reason when the lines break the format, a reader refuses the file or the
// readers disagree.
inline bool read(const QString &path, QList<QVariantMap> &components, QString &why)
{
    components.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no file ") + path;
        return false;
    }
    const QByteArray bytes = f.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QByteArray &l : std::as_const(lines)) {
        if (!l.endsWith('\r') || l.count('\r') != 1 || l.size() == 1 || l.size() - 1 > 75) {
            why = QStringLiteral("not a content line: \"%1\"").arg(QString::fromUtf8(l));
            return false;
        }
    }
    if (!bytes.endsWith("\r\n")) {
        why = QStringLiteral("the file does not end with CR LF");
        return false;
    }

    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(HALVORN_TEST_DATA "/../export/ics_read.py"), path});
    if (!p.waitForFinished(120000)) {
        why = QStringLiteral("the readers did not finish: ") + p.errorString();
        return false;
    }
    const QByteArray out = p.readAllStandardOutput();
    const QJsonObject found = QJsonDocument::fromJson(out).object();
    if (p.exitCode() != 0 || found.isEmpty()) {
        why = QString::fromUtf8(out + p.readAllStandardError());
        return false;
    }
    const QJsonArray a = found.value(QStringLiteral("icalendar")).toArray(),
                     b = found.value(QStringLiteral("vobject")).toArray();
    if (a.size() != b.size()) {
        why = QStringLiteral("the readers found different components: ") + QString::fromUtf8(out);
        return false;
    }
    // vobject reports the standard properties and the calendar's name.
    const QStringList both{"VERSION",       "PRODID",      "CALSCALE",   "UID",          "DTSTAMP",
                           "LAST-MODIFIED", "DTSTART",     "DTEND",      "CLASS",        "CATEGORIES",
                           "SUMMARY",       "DESCRIPTION", "RELATED-TO", "X-WR-CALNAME", "name"};
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QJsonObject ca = a[i].toObject(), cb = b[i].toObject();
        for (const QString &key : both)
            if (ca.value(key) != cb.value(key)) {
                why = QStringLiteral("the readers differ on %1 of component %2: %3 / %4")
                          .arg(key)
                          .arg(i)
                          .arg(QString::fromUtf8(QJsonDocument(ca).toJson()),
                               QString::fromUtf8(QJsonDocument(cb).toJson()));
                return false;
            }
        components << ca.toVariantMap();
    }
    return true;
}

// The components named `name` ("VEVENT", "VJOURNAL"), by their UID.
inline QMap<QString, QVariantMap> byUid(const QList<QVariantMap> &components, const QString &name)
{
    QMap<QString, QVariantMap> out;
    for (const QVariantMap &c : components)
        if (c.value(QStringLiteral("name")) == name) out.insert(c.value(QStringLiteral("UID")).toString(), c);
    return out;
}

} // namespace icsread
