#include "kvJL_core.h"

#include "mDialog.h"
#include "mModal.h"
#include "store/mColour.h"
#include "store/mDataFolder.h"
#include "store/mDatabase.h"
#include "store/mFolderLock.h"
#include "store/mPathKind.h"
#include "store/mSaveFile.h"
#include "store/mPrefKeys.h"
#include "store/mPrefsFile.h"
#include "store/mSchema.h"

#include <QColor>
#include <QEvent>
#include <QWidget>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace {
const QString kMaker = QStringLiteral("Brondwick");
const QString kPrefsFile = QStringLiteral("com_brondwick_kvJL.prefs");
const QString &kDigestKey = mPrefKeys::apwd;
} // namespace

const QString kvJL_core::kLockFile = QStringLiteral(".halvorn.lock");

kvJL_core::kvJL_core(int &argc, char **argv) : QApplication(argc, argv)
{
    connect(this, &QCoreApplication::aboutToQuit, this, [this] { close(); });
    // Preference colours are stored as mColour; the windows read and write QColor.
    if (!QMetaType::hasRegisteredConverterFunction<mColour, QColor>()) {
        QMetaType::registerConverter<mColour, QColor>([](const mColour &c) { return QColor(c.red, c.green, c.blue); });
        QMetaType::registerConverter<QColor, mColour>([](const QColor &c) {
            return mColour{quint8(c.red()), quint8(c.green()), quint8(c.blue())};
        });
    }
    mbar_main::instance(); // the menu bar exists before the first window opens
    mModal::keepKeysInFront();
    mModal::pressHeldKeysOnce();
}

kvJL_core::~kvJL_core() = default;

kvJL_core::WindowFactories &kvJL_core::windowFactories()
{
    static WindowFactories factories;
    return factories;
}

QString kvJL_core::prefsFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) return {};
    return base + QLatin1Char('/') + kMaker + QLatin1Char('/') + kPrefsFile;
}

namespace {
// The desktop's folder settings, where Qt reads them outside its test mode.
QString folderSettingsPath()
{
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/user-dirs.dirs");
}
} // namespace

QString kvJL_core::folderSettingsOdd()
{
    if (QStandardPaths::isTestModeEnabled()) return {}; // Qt reads none then
    const QString path = folderSettingsPath();
    using mPathKind::Kind;
    const Kind kind = mPathKind::of(path);
    if (kind == Kind::None || kind == Kind::File) return {};
    if (kind != Kind::Link) return mPathKind::what(path);
    // Qt's open follows a link: what it names counts.
    const QString named = QFileInfo(path).canonicalFilePath();
    const QString which = named.isEmpty() ? QString() : mPathKind::what(named);
    return which.isEmpty() ? QString() : mPathKind::what(path) + QStringLiteral(", which ") + which;
}

QString kvJL_core::documentsLocation()
{
    // Qt reads the folder settings with an open that waits on a named pipe
    // (and reads a device without end): it is asked only when they are a file,
    // else its own default, "Documents" in the home folder, stands.
    QString docs = folderSettingsOdd().isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                 : QDir::homePath() + QStringLiteral("/Documents");
    if (docs.isEmpty()) docs = QDir::homePath();
    return QDir::cleanPath(docs);
}

QString kvJL_core::dataFolderIn(const QString &place) { return QDir::cleanPath(place + QLatin1Char('/') + kMaker); }

void kvJL_core::open()
{
    // Before anything is read or written: a path Qt can't name names another folder.
    if (refuseUnnamedHome()) return;
    pPrf = makePrefs();
    if (!pPrf) {
        alertUser(-1, QStringLiteral("Core Failure"), QStringLiteral("Failed to create the preferences buffer."));
        return;
    }
    core_prefInit(*pPrf);
    core_prefLoad(*pPrf);
    if (const QString odd = folderSettingsOdd(); !odd.isEmpty()) {
        // Told once: the run goes on with Qt's own default.
        mDialog::show(nullptr, mDialog::Icon::Caution, QStringLiteral("Halvorn"),
                      QStringLiteral("The folder settings file \"%1\" %2.")
                          .arg(QDir::toNativeSeparators(folderSettingsPath()), odd),
                      QStringLiteral("Halvorn does not read it, and takes your Documents folder to be %1. Put a file "
                                     "of folder settings there (or remove what is there) and start Halvorn again to have "
                                     "it read.")
                          .arg(QDir::toNativeSeparators(documentsLocation())));
    }

    // The data folder: "Brondwick" in the folder that "spth" names, else in Documents.
    const QString spth = pPrf->text(mPrefKeys::spth);
    QString base;
    // A place chosen in the preferences that is not there (a disk not plugged
    // in) is told once the folder is locked: an empty journal in the Documents
    // folder is not taken for one gone.
    bool placeMissing = false;
    // A place is a folder from the root: ":x" (a resource) and "~" name none.
    if (mSaveFile::isRooted(spth) && QFileInfo(spth).isDir()) {
        base = spth;
    } else {
        base = documentsLocation();
        placeMissing = !spth.isEmpty() && QDir::cleanPath(spth) != base;
    }
    pDoc = dataFolderIn(base);
    QDir().mkpath(pDoc); // a folder that can't be made shows up when the first database is made
    if (!lockDataFolder()) return;
    if (refuseOddFile()) return;
    // Part files that a kill left beside the backup copies go.
    for (const QString &backup : mSchema::kBackups)
        mSaveFile::removeLeftParts(mSaveFile::inFolder(pDoc, backup));
    if (placeMissing) tellPlaceMissing(spth);
    // The folder and the program's files in it are the person's alone; an older
    // folder made readable by others is tightened without a word.
    mDataFolder::makePrivate(pDoc, mSchema::kDataFiles + mSchema::kBackups + QStringList{kLockFile});

    coreOpen();
}

namespace {
bool noRoom(int error) { return error == ENOSPC || error == EDQUOT; }
bool takesNoFiles(int error) { return error == EROFS || error == EACCES || error == EPERM; }
} // namespace

bool kvJL_core::lockDataFolder()
{
    const QString lockPath = QDir(pDoc).absoluteFilePath(kLockFile);
    // A later open of the same folder keeps its lock (while its file is there).
    if (m_lock && m_lockedFolder == pDoc && m_lock->holds()) return true;
    m_lock.reset();
    m_lockedFolder.clear();
    m_crashed = false;

    // The system holds the lock for this process's life and lets it go however
    // the process ends: what a file left behind holds never blocks a start.
    auto lock = std::make_unique<mFolderLock>(lockPath);
    const mFolderLock::Taken taken = lock->take();
    int unwritable = 0;
    int lockError = lock->error();
    if (taken == mFolderLock::Taken::Yes) {
        // A lock left by a copy that stopped is replaced only where the folder
        // takes files: in a read-only folder it stays as it is. On a full disk
        // the lock is held without a new byte (its file as it was found, or the
        // folder alone), and the journal opens to be read and exported.
        if (lock->foundLeft() && !lock->noRoom()) unwritable = mDataFolder::writeProbe(pDoc);
        bool full = lock->noRoom() || noRoom(unwritable);
        bool held = full;
        if (!full && unwritable == 0) {
            held = lock->claim();
            if (!held && noRoom(lock->error())) held = full = true;
        }
        if (held) {
            // A lock that was still there belonged to a copy that ended without closing.
            m_crashed = lock->foundLeft();
            m_lock = std::move(lock);
            m_lockedFolder = pDoc;
            if (full) tellNoRoom();
            return true;
        }
        lockError = lock->error();
        lock->release(lock->foundLeft() ? mFolderLock::Remove::Nothing : mFolderLock::Remove::File);
    }
    const QString folder = QDir::toNativeSeparators(pDoc);
    const QString untouched = QStringLiteral("This copy quits without changing anything.");
    // A lock that can't be made or taken is a reason not to run: without it a
    // second copy could change the same files at the same time. Each reason is
    // told in its own words.
    if (taken == mFolderLock::Taken::Held) {
        // Another copy runs on this folder: say so and quit, touching nothing.
        refuseStart(QStringLiteral("Halvorn is already running with the data folder %1.").arg(folder),
                    QStringLiteral("Only one copy of Halvorn can use a data folder at a time. ") + untouched);
        return false;
    }
    if (!QFileInfo(pDoc).isDir()) {
        refuseFolder();
        return false;
    }
    if (refuseBlocked(*lock)) return false;
    if (unwritable == 0) unwritable = mDataFolder::writeProbe(pDoc);
    if (unwritable == 0) unwritable = lockError;
    const QString leftBy = lock->foundLeft()
                               ? QStringLiteral("A copy of Halvorn that stopped without closing left its lock there; "
                                                "it is taken over at the next start. ")
                               : QString();
    if (noRoom(unwritable)) {
        refuseStart(QStringLiteral("Halvorn cannot lock the data folder %1. The disk is full.").arg(folder),
                    leftBy + QStringLiteral("Make room on the disk and start Halvorn again. ") + untouched);
    } else if (takesNoFiles(unwritable)) {
        refuseStart(QStringLiteral("The data folder %1 is read-only.").arg(folder),
                    leftBy
                        + QStringLiteral("Halvorn keeps its lock and its database files there and must be able to "
                                         "write them. Make the folder writable and start Halvorn again. ")
                        + untouched);
    } else if (unwritable != 0) {
        refuseStart(QStringLiteral("Halvorn cannot lock the data folder %1: %2.")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(unwritable))),
                    leftBy + QStringLiteral("The lock keeps a second copy of Halvorn away from the same files; "
                                            "without it this copy does not start. ")
                        + untouched);
    } else {
        refuseStart(QStringLiteral("Halvorn cannot lock the data folder %1.").arg(folder),
                    QStringLiteral("The lock keeps a second copy of Halvorn away from the same files; without it "
                                   "this copy does not start. ")
                        + untouched);
    }
    return false;
}

bool kvJL_core::refuseBlocked(const mFolderLock &lock)
{
    const QString folder = QDir::toNativeSeparators(pDoc);
    const QString file = QDir::toNativeSeparators(lock.path());
    const QString untouched = QStringLiteral("This copy quits without changing anything.");
    const QString text = QStringLiteral("Halvorn cannot lock the data folder %1: ").arg(folder);
    switch (lock.blocker()) {
    case mFolderLock::Blocker::None: return false;
    case mFolderLock::Blocker::Link:
        refuseStart(text + QStringLiteral("its lock file %1 is a link.").arg(file),
                    QStringLiteral("Halvorn keeps its lock in a file of its own there and follows no link in its "
                                   "place. Remove the link and start Halvorn again. ")
                        + untouched);
        break;
    case mFolderLock::Blocker::Folder:
        refuseStart(text + QStringLiteral("a folder, %1, is where its lock file goes.").arg(file),
                    QStringLiteral("Move or rename that folder and start Halvorn again. ") + untouched);
        break;
    case mFolderLock::Blocker::NotAFile:
        refuseStart(text + QStringLiteral("%1, where its lock file goes, is not a file (a pipe, a socket or a "
                                          "device).")
                               .arg(file),
                    QStringLiteral("Move or remove it and start Halvorn again. ") + untouched);
        break;
    case mFolderLock::Blocker::OtherOwner:
        refuseStart(text + QStringLiteral("its lock file %1 belongs to another user, %2.").arg(file, lock.blockerOwner()),
                    QStringLiteral("A copy of Halvorn run by that user made it, and this one may not take it over. "
                                   "If Halvorn runs as that user, quit it there; otherwise that user or an "
                                   "administrator can remove the file. Then start Halvorn again. ")
                        + untouched);
        break;
    }
    return true;
}

namespace {
// The Documents folder as the person's folder settings ("user-dirs.dirs", which
// Qt reads outside its test mode) name it, in the bytes they hold; empty when
// they name none.
QByteArray documentsBytes()
{
    if (QStandardPaths::isTestModeEnabled()) return {};
    // Read as Qt reads it, through a link too; never waited on.
    const QString dirs = QFileInfo(folderSettingsPath()).canonicalFilePath();
    QFile f;
    if (dirs.isEmpty() || !mPathKind::openToRead(f, dirs)) return {};
    static const QByteArray key("XDG_DOCUMENTS_DIR=\"");
    for (QByteArray line : f.readAll().split('\n')) {
        line = line.trimmed();
        if (!line.startsWith(key) || !line.endsWith('"') || line.size() <= key.size()) continue;
        QByteArray value = line.mid(key.size(), line.size() - key.size() - 1).replace("\\\"", "\"");
        if (value.startsWith("$HOME")) value = qgetenv("HOME") + value.mid(5);
        return value;
    }
    return {};
}
} // namespace

bool kvJL_core::refuseUnnamedHome()
{
    // Qt decodes every path as UTF-8: other bytes come back as U+FFFD, a name
    // of another folder, where the data and the preferences would be made anew.
    const struct {
        QByteArray raw;
        QString words;
        QString fix;
    } places[] = {
        {qgetenv("HOME"), QStringLiteral("your home folder"), QStringLiteral("(or set HOME to such a path)")},
        {qgetenv("XDG_CONFIG_HOME"), QStringLiteral("the folder of your settings"),
         QStringLiteral("(or set XDG_CONFIG_HOME to such a path)")},
        {documentsBytes(), QStringLiteral("your Documents folder"),
         QStringLiteral("(or name another in XDG_DOCUMENTS_DIR of your folder settings, \"user-dirs.dirs\")")},
    };
    for (const auto &place : places) {
        if (place.raw.isEmpty() || mPathKind::nameable(place.raw)) continue;
        refuseStart(QStringLiteral("Halvorn cannot name %1: its path, \"%2\", is not UTF-8 text.")
                        .arg(place.words, mPathKind::shownBytes(place.raw)),
                    QStringLiteral("Halvorn names files in UTF-8 only: it would keep its data and preferences in "
                                   "another folder, one whose name only looks like this one. Give the folder a name "
                                   "of UTF-8 text %1 and start Halvorn again. This copy quits without changing "
                                   "anything.")
                        .arg(place.fix));
        return true;
    }
    return false;
}

bool kvJL_core::refuseOddFile()
{
    QStringList names;
    for (const QString &file : mSchema::kDataFiles) names << file << file + QStringLiteral("-journal");
    names << mSchema::kBackups;
    for (const QString &name : std::as_const(names)) {
        const QString path = mSaveFile::inFolder(pDoc, name);
        const mPathKind::Kind kind = mPathKind::of(path);
        if (kind == mPathKind::Kind::None || kind == mPathKind::Kind::File) continue;
        const QString advice =
            kind == mPathKind::Kind::Link
                ? QStringLiteral("Halvorn keeps its files in the data folder itself and follows no link in their "
                                 "place. Put the file itself there, or remove the link, and start Halvorn again. ")
                : QStringLiteral("Halvorn keeps each of its files there as a file of its own. Move that one away "
                                 "and start Halvorn again. ");
        refuseStart(QStringLiteral("Halvorn cannot open the data folder %1: %2 %3.")
                        .arg(QDir::toNativeSeparators(pDoc), QDir::toNativeSeparators(path), mPathKind::what(path)),
                    advice + QStringLiteral("This copy quits without changing anything."));
        return true;
    }
    return false;
}

void kvJL_core::tellNoRoom()
{
    mDialog::show(nullptr, mDialog::Icon::Caution, QStringLiteral("Halvorn"),
                  QStringLiteral("The disk that holds the data folder %1 is full.").arg(QDir::toNativeSeparators(pDoc)),
                  QStringLiteral("Halvorn opens the journal so that you can read and export it, but nothing can be "
                                 "saved until there is room on the disk: every change is refused and told. Make room "
                                 "on the disk to save again."));
}

void kvJL_core::refuseFolder()
{
    const QString folder = QDir::toNativeSeparators(pDoc);
    const QString untouched = QStringLiteral("This copy quits without changing anything.");
    if (QFileInfo::exists(pDoc)) {
        refuseStart(QStringLiteral("The data folder %1 cannot be made: a file of that name is in its place.")
                        .arg(folder),
                    QStringLiteral("Move or rename that file and start Halvorn again. ") + untouched);
        return;
    }
    // Where the folder is made: the place chosen in Preferences, which can't be
    // opened before a login, or the Documents folder.
    const QString place = QFileInfo(pDoc).absolutePath();
    const QString shown = QDir::toNativeSeparators(place);
    const QString makeIt = QStringLiteral("Make sure that %1 is a folder Halvorn can write in, or make the folder %2 "
                                          "yourself, and start Halvorn again. ")
                               .arg(shown, folder);
    if (QDir::cleanPath(place) == documentsLocation()) {
        refuseStart(QStringLiteral("The data folder %1 cannot be made.").arg(folder),
                    QStringLiteral("Halvorn makes its folder in your Documents folder, %1. ").arg(shown) + makeIt
                        + untouched);
        return;
    }
    refuseStart(QStringLiteral("The data folder %1 cannot be made.").arg(folder),
                QStringLiteral("Halvorn makes its folder in %1, the place chosen in its preferences (the setting "
                               "\"%2\" of the preferences file %3). ")
                        .arg(shown, mPrefKeys::spth, QDir::toNativeSeparators(prefsFilePath()))
                    + makeIt
                    + QStringLiteral("Or move the preferences file away: Halvorn then makes its folder in your "
                                     "Documents folder, and every preference is back at its default. ")
                    + untouched);
}

void kvJL_core::tellPlaceMissing(const QString &place)
{
    const QString shown = QDir::toNativeSeparators(place);
    // A relative path names no place of its own (it is never taken): not there.
    const QString why = mSaveFile::isRooted(place) && QFileInfo::exists(place) ? QStringLiteral("is not a folder")
                                                                                  : QStringLiteral("is not there");
    mDialog::show(nullptr, mDialog::Icon::Caution, QStringLiteral("Halvorn"),
                  QStringLiteral("The place chosen in the preferences for Halvorn's data, %1, %2.").arg(shown, why),
                  QStringLiteral("This run keeps its data in %1, in your Documents folder. If the place chosen is on a "
                                 "disk that is not plugged in, quit Halvorn, plug the disk in and start Halvorn again: "
                                 "the place stays chosen.")
                      .arg(QDir::toNativeSeparators(pDoc)));
}

void kvJL_core::refuseStart(const QString &text, const QString &informative)
{
    m_fatal = true;
    m_keepPrefs = true;
    mDialog::show(nullptr, mDialog::Icon::Stop, QStringLiteral("Halvorn"), text, informative);
    exit(1);
}

bool kvJL_core::event(QEvent *event)
{
    if (event->type() != QEvent::Quit) return QApplication::event(event);
    if (!mayQuit()) {
        event->ignore();
        return true;
    }
    m_quitting = true;
    const bool handled = QApplication::event(event);
    if (!event->isAccepted()) m_quitting = m_lossAccepted = false; // a window stayed open: the program goes on
    return handled;
}

bool kvJL_core::mayQuit()
{
    // Preferences the disk refused were promised another try at Quit; the
    // question comes only when a setting changed since they were last written
    // (and never for a place left as it was found, told at the start).
    if (m_prefsUnwritten.isEmpty() || !pPrf || m_keepPrefs || !m_prefsLeft.isEmpty()) return true;
    if (core_prefSave(*pPrf) || !m_prefsChanged) return true;
    const int choice = mDialog::show(
        activeWindow(), mDialog::Icon::Caution, QStringLiteral("Preferences Warning"),
        QStringLiteral("The preferences could not be written to \"%1\": %2.")
            .arg(QDir::toNativeSeparators(prefsFilePath()), m_prefsUnwritten),
        QStringLiteral("The changes made to them since they were last written are lost if Halvorn quits now. Stay "
                       "to make room on the disk and quit again, or quit anyway."),
        {QStringLiteral("Quit Anyway"), QStringLiteral("Stay")}, true, 1);
    m_lossAccepted = choice == 0;
    return m_lossAccepted;
}

void kvJL_core::close()
{
    // A copy that found the data folder in use leaves the preferences as they
    // are, and so does a run that found no preferences file of its own at
    // their place (told at the start). A write that fails is told when a
    // setting changed since the preferences were last written, unless the
    // person chose to quit without them.
    if (pPrf && !m_keepPrefs && m_prefsLeft.isEmpty() && !core_prefSave(*pPrf) && m_prefsChanged && !m_lossAccepted) {
        mDialog::show(activeWindow(), mDialog::Icon::Caution, QStringLiteral("Preferences Warning"), m_prefsTold);
        m_prefsLost = mPrefsFile::write(*pPrf, {kDigestKey}); // told once
    }
    m_lossAccepted = false;
    // The data folder is free for the next copy.
    m_lock.reset();
    m_lockedFolder.clear();
    mDatabase::forgetLeft();
}

bool kvJL_core::savePrefs()
{
    if (!pPrf) return false;
    const bool written = core_prefSave(*pPrf, DigestWrite::Always);
    emit prefsSaved();
    return written;
}

bool kvJL_core::_mi_prefs_Action()
{
    QWidget *w = makePrefsWindow();
    if (!w) return false;
    mModal::run(w, Qt::ApplicationModal);
    delete w;
    return true;
}

bool kvJL_core::menuAction(const QString &name, int index)
{
    Q_UNUSED(index);
    if (name == QLatin1String("mi_prefs")) return _mi_prefs_Action();
    return false;
}

void kvJL_core::alertUser(int kind, const QString &title, const QString &message)
{
    if (kind == -1) m_fatal = true;
    mDialog::show(activeWindow(), kind == 0 ? mDialog::Icon::Note : mDialog::Icon::Stop, title, message);
    if (kind == -1) {
        // A fatal failure ends the run with a failure status; the close
        // (raised when the event loop returns) saves the preferences.
        exit(1);
    }
}

void kvJL_core::core_prefInit(Dictionary &p) { mPrefKeys::setDefaults(p, documentsLocation()); }

namespace {
// Keeps a copy of a damaged preferences file beside it, from the file as it
// was read (never opened again: it may have been replaced meanwhile); its
// path, or an empty (not null) text when no copy could be made.
QString keepDamagedPrefs(const QString &path, QFile &read)
{
    // Beside the file, under a name nothing there has (a link included).
    QString copy = path + QStringLiteral(".damaged");
    for (int n = 2; mPathKind::of(copy) != mPathKind::Kind::None; ++n)
        copy = path + QStringLiteral(".damaged-%1").arg(n);
    mSaveFile out(copy);
    bool done = read.seek(0) && out.open();
    if (done) out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    while (done && !read.atEnd()) {
        const QByteArray chunk = read.read(1 << 20);
        done = !(chunk.isEmpty() && read.error() != QFileDevice::NoError) && out.writeAll(chunk);
    }
    if (!done || !out.commit()) return QStringLiteral("");
    return copy;
}
} // namespace

void kvJL_core::core_prefLoad(Dictionary &p)
{
    const QString path = prefsFilePath();
    m_prefsTarget = path;
    if (!path.isEmpty()) mSaveFile::removeLeftParts(path); // a kill's part file goes
    QStringList lost; // the settings a damaged file took back to their defaults
    QString kept;     // where the damaged file is kept
    QString refused;  // what is at the preferences' place, when it is left as it is
    using mPathKind::Kind;
    const Kind kind = mPathKind::of(path);
    if (kind == Kind::File) {
        QFile f;
        if (mPathKind::openToRead(f, path)) {
            const mPrefsFile::Reading r = mPrefsFile::read(f, p);
            if (!r.whole) {
                lost = mPrefsFile::settingsOtherThan(p, r.keys);
                kept = keepDamagedPrefs(path, f);
            }
        }
    } else if (kind == Kind::Link) {
        // Read, and written, as the preferences file it names; a link to
        // anything else leaves that alone.
        const QString named = QFileInfo(path).canonicalFilePath();
        const Kind namedKind = named.isEmpty() ? Kind::None : mPathKind::of(named);
        QString which = namedKind == Kind::None ? QStringLiteral("is not there") : mPathKind::what(named);
        QFile f;
        if (namedKind == Kind::File && mPathKind::openToRead(f, named)) {
            Dictionary read(p);
            if (mPrefsFile::read(f, read).whole) {
                p = read;
                m_prefsTarget = named;
            } else {
                which = QStringLiteral("is not a preferences file");
            }
        }
        if (m_prefsTarget == path)
            refused = QStringLiteral("The preferences file \"%1\" %2, which %3.")
                          .arg(QDir::toNativeSeparators(path), mPathKind::what(path), which);
    } else if (kind != Kind::None) {
        refused = QStringLiteral("The preferences file \"%1\" %2.")
                      .arg(QDir::toNativeSeparators(path), mPathKind::what(path));
    }

    // The digest lives in the credential store; one found in an older file
    // moves there when the store holds none, and is dropped when the store
    // holds another (the keyring's is the one kept up to date). A move the
    // store refuses is tried again, and told, when the preferences are saved.
    m_fileDigest = p.value(kDigestKey).toByteArray();
    m_keptDigest.clear();
    m_digestKnown = false;
    if (m_cred) {
        // A keyring that asks its person to unlock it answers when they do;
        // the answer counts whenever it comes (automatic login waits for it at
        // the login window). One that answers at once spares the start that
        // window.
        p.setValue(kDigestKey, QByteArray());
        m_digestPending = true;
        QEventLoop loop;
        m_cred->lookItemLater(mCredentials::kAutoLogin, [this, waiting = QPointer<QEventLoop>(&loop)](
                                                            mCredentials::Lookup found, const QByteArray &stored) {
            digestRead(found, stored);
            if (waiting) waiting->quit();
        });
        const qint64 start = mCredentials::now();
        QTimer tick;
        connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!m_digestPending || mCredentials::now() - start >= kDigestWaitMs) loop.quit();
        });
        tick.start(20);
        if (m_digestPending) loop.exec();
    } else {
        // No store: a digest from the file serves this run only.
        p.setValue(kDigestKey, m_fileDigest);
        m_digestRead = mCredentials::Lookup::NoStore;
    }

    // What the file holds now, as far as this run knows: a close that can't
    // write loses no setting while the preferences still read so.
    m_prefsKept = mPrefsFile::write(p, {kDigestKey});
    m_prefsLeft = refused;
    if (!refused.isEmpty()) {
        const QString left = kind == Kind::Link
                                 ? QStringLiteral("Halvorn leaves the link and what it names as they are")
                                 : QStringLiteral("Halvorn leaves it as it is");
        mDialog::show(nullptr, mDialog::Icon::Caution, QStringLiteral("Preferences"), refused,
                      left + QStringLiteral(" and starts with the default settings; settings changed in this run are "
                                            "not kept. Move it away, and Halvorn keeps its preferences there again "
                                            "from the next start."));
    }
    if (!kept.isNull()) {
        // Told once: the file is written whole again at once.
        core_prefSave(p);
        QString text = QStringLiteral("The preferences file was damaged. ");
        text += lost.isEmpty() ? QStringLiteral("Every setting it held was read.")
                               : QStringLiteral("These settings went back to their defaults: %1.")
                                     .arg(lost.join(QStringLiteral(", ")));
        const QString where =
            kept.isEmpty() ? QStringLiteral("The damaged file could not be kept.")
                           : QStringLiteral("The damaged file was kept as %1.").arg(QDir::toNativeSeparators(kept));
        mDialog::show(nullptr, mDialog::Icon::Note, QStringLiteral("Preferences"), text, where);
    }
}

bool kvJL_core::core_prefSave(Dictionary &p, DigestWrite how)
{
    // The digest first: one the keyring refused leaves automatic login off in the file.
    core_digestSave(p, how);
    bool written = false;
    const QString path = prefsFilePath();
    const QString failed =
        QStringLiteral("The preferences could not be written to \"%1\"").arg(QDir::toNativeSeparators(path));
    static const QString kNotKept = QStringLiteral("The settings changed since they were last written are not kept");
    const QByteArray bytes = mPrefsFile::write(p, {kDigestKey});
    m_prefsChanged = bytes != m_prefsKept && bytes != m_prefsLost;
    if (!m_prefsLeft.isEmpty()) {
        // What stands at their place is left as it is: nothing is written.
        m_prefsUnwritten = QStringLiteral("Halvorn leaves what is there as it is");
        m_prefsTold = m_prefsLeft;
        return false;
    }
    if (!path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath())) {
        mDataFolder::makeFolderPrivate(QFileInfo(path).absolutePath());
        // Written beside the old file and renamed over it: a failed write keeps the old settings.
        mSaveFile f(m_prefsTarget.isEmpty() ? path : m_prefsTarget);
        if (f.open()) {
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // A digest an older file held stays there until the keyring was
            // read: it moves only into a keyring known to hold none.
            const bool keepFileDigest = !m_digestKnown && !m_fileDigest.isEmpty() && p.value(kDigestKey).toByteArray() == m_fileDigest;
            written = f.writeAll(keepFileDigest ? mPrefsFile::write(p, QStringList()) : bytes) && f.commit();
        }
        if (written) m_prefsKept = bytes;
        m_prefsUnwritten = written ? QString() : f.cause();
        m_prefsTold = written ? QString() : f.told(failed, kNotKept);
    } else {
        m_prefsUnwritten = QStringLiteral("its folder could not be made");
        m_prefsTold = QStringLiteral("%1: %2. %3.").arg(failed, m_prefsUnwritten, kNotKept);
    }
    return written;
}

void kvJL_core::digestRead(mCredentials::Lookup found, const QByteArray &stored)
{
    m_digestPending = false;
    m_digestRead = found;
    // A Save or a password change since the open decided what the keyring
    // holds: the answer to the open's read no longer tells it.
    if (!m_digestKnown) {
        // What the open put in the preferences (empty, or the file's digest
        // serving while the keyring could not be read): the answer replaces it.
        const QByteArray held = pPrf ? pPrf->value(kDigestKey).toByteArray() : QByteArray();
        const bool fromOpen = held.isEmpty() || held == m_fileDigest;
        if (found == mCredentials::Lookup::Found || found == mCredentials::Lookup::Missing) {
            // Found, or known to hold none: the close leaves an unchanged keyring alone.
            m_keptDigest = found == mCredentials::Lookup::Found ? stored : QByteArray();
            m_digestKnown = true;
            // A digest from an older file moves into a keyring that holds none.
            if (found == mCredentials::Lookup::Missing && !m_fileDigest.isEmpty()) storeDigest(m_fileDigest);
            if (pPrf && fromOpen)
                pPrf->setValue(kDigestKey, m_keptDigest.isEmpty() ? m_fileDigest : m_keptDigest);
        } else if (pPrf && held.isEmpty()) {
            // A keyring that can't be read: the file's digest serves this run only.
            pPrf->setValue(kDigestKey, m_fileDigest);
        }
    }
    digestAnswered();
}

mCredentials::Written kvJL_core::storeDigest(const QByteArray &digest)
{
    const mCredentials::Written w = m_cred ? m_cred->write(digest) : mCredentials::Written::NoStore;
    if (w == mCredentials::Written::Done) {
        m_keptDigest = digest;
        m_digestKnown = true;
    }
    return w;
}

mCredentials::Written kvJL_core::dropDigest()
{
    const mCredentials::Written w = m_cred ? m_cred->remove() : mCredentials::Written::NoStore;
    if (w == mCredentials::Written::Done) {
        m_keptDigest.clear();
        m_digestKnown = true;
    }
    return w;
}

mCredentials::Written kvJL_core::removeDigest()
{
    if (m_digestKnown && m_keptDigest.isEmpty()) return mCredentials::Written::Done;
    return dropDigest();
}

void kvJL_core::core_digestSave(Dictionary &p, DigestWrite how)
{
    using Written = mCredentials::Written;
    const QString title = QStringLiteral("Automatic Login");
    const bool on = p.boolean(mPrefKeys::alog);
    const QByteArray digest = p.value(kDigestKey).toByteArray();
    if (!digest.isEmpty()) {
        if (how == DigestWrite::IfChanged && m_digestKnown && digest == m_keptDigest) return;
        // The file's digest, serving this run while the keyring was not read:
        // the keyring may hold a working one, which it never replaces.
        if (!m_digestKnown && digest == m_fileDigest) return;
        const Written w = storeDigest(digest);
        if (w == Written::Done) return;
        if (!on) return; // nothing looks on
        // Not stored: the next start could not log in by itself. Automatic
        // login goes off rather than look on, and the person is told.
        p.setValue(mPrefKeys::alog, false);
        p.setValue(kDigestKey, QByteArray());
        mDialog::show(activeWindow(), mDialog::Icon::Caution, title,
                      QStringLiteral("Automatic login is off: the keyring did not store the password it needs.  "
                                     "Halvorn shows the login window at the next start."),
                      mCredentials::reason(w));
        return;
    }
    // On without a digest (the keyring could not be read at the open): what
    // the keyring holds stays for the next start to read again.
    if (on) return;
    if (how == DigestWrite::IfChanged && m_digestKnown && m_keptDigest.isEmpty()) return; // nothing to remove
    const bool held = m_digestKnown && !m_keptDigest.isEmpty();
    const Written w = dropDigest();
    if (w == Written::Done) return;
    // Told only when a digest is known to be there (an unread store may hold none).
    if (held)
        mDialog::show(activeWindow(), mDialog::Icon::Caution, title,
                      QStringLiteral("Automatic login is off, but the keyring still holds the password it kept for "
                                     "it.  Halvorn removes it the next time the preferences are saved."),
                      mCredentials::reason(w));
}
