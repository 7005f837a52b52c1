/*
 * Decodes the input as a name, asks mSaveFile for its verdict and for the name's path in a folder,
 * and checks that the two answers agree. An empty reason counts as read, and from there an
 * accepted and a refused name are held to separate rules. The first rule found broken fills the
 * fault.
 */
#include "typedNamesTarget.h"

#include "store/mSaveFile.h"

#include <QDir>
#include <QFileInfo>

namespace importTargets {

Outcome typedNames(const QByteArray &bytes)
{
    Outcome out;
    const QString name = QString::fromUtf8(bytes);
    const QString why = mSaveFile::refusedName(name);
    out.read = why.isEmpty();
    // Need not exist on the disk: the path checks below compare text and open nothing.
    const QString folder = QStringLiteral("/home/ann/Documents");
    const QString file = mSaveFile::inFolder(folder, name);
    if (out.read) {
        out.records = 1;
        const QFileInfo info(file);
        if (name.isEmpty() || name.trimmed() != name || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
            out.fault = QStringLiteral("a name let through that the rule refuses: ") + name.left(40);
        else if (file != folder + QLatin1Char('/') + name || info.fileName() != name || info.absolutePath() != folder
                 || QDir::cleanPath(file) != file)
            out.fault = QStringLiteral("a name let through that is no file of the folder: ") + name.left(40);
        return out;
    }
    // The reason holds text here, as an empty one has returned above, so front() has a character
    // to read.
    if (!why.front().isUpper() || why.endsWith(QLatin1Char('.')))
        out.fault = QStringLiteral("a refusal that is no sentence: ") + why.left(60);
    else if (!name.isEmpty() && !why.contains(QLatin1Char('"') + name + QLatin1Char('"')))
        out.fault = QStringLiteral("a refusal that does not quote the name: ") + why.left(60);
    else if ((name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
              || name.contains(QLatin1Char('/')))
             && !file.isEmpty())
        out.fault = QStringLiteral("a name that is no file joined to one: ") + file.left(60);
    return out;
}

} // namespace importTargets
