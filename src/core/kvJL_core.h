#pragma once
// First class of the application object: preferences, data folder, alerts,
// and the first stage of the application's open.
//
// `kvJL_core::open` locks the data folder (`.halvorn.lock`, store/mFolderLock: a lock the system lets go however the
// process ends): a second copy is told and quits without touching files or preferences; a lock file left by a copy
// that ended without closing (whatever it holds: empty, half-written, unreadable) is taken over and
// `previousRunCrashed()` is true. A lock that can't be made or taken over refuses the start the same way, naming
// the cause (`refuseStart`): "already running" only while a live process holds it; a link, a folder, a pipe or
// another user's file at the lock's place, named (`refuseBlocked`); otherwise the cause a write in the folder meets
// (`mDataFolder::writeProbe`: read-only folder, another error) or the lock's own error. A full disk refuses nothing:
// the lock is held without a new byte and the person is told that nothing can be saved until there is room
// (`tellNoRoom`). A stale lock is taken over only after the probe writes (tests:
// `mDataFolder::setWriteProbeFailure`). A
// data folder that can't be made is told with where it is made and, for a place chosen in Preferences (which needs
// a login), the preferences file and key that keep it (`refuseFolder`). The close frees the folder.
// A home folder (or settings or Documents folder) whose path is not UTF-8 is refused before anything is read or
// written (`refuseUnnamedHome`), and so is a link, a pipe, a folder or a device in the place of a database file, its
// journal or a backup copy (`refuseOddFile`). A link at the preferences path is read as the preferences file it names
// (and that file written) when that reads whole (mPrefsFile::Reading); a link to anything else, a pipe or a folder
// there is told once, at the start, and left as it is: the run keeps the defaults and writes nothing there
// (`prefsLeft`, store/mPathKind). The close's warning that settings are not kept comes only when a setting changed
// since the preferences were last written.
#include "store/Dictionary.h"
#include "store/mCredentials.h"
#include "mbar_main.h"

#include <functional>
#include <QApplication>
#include <memory>

class mFolderLock;
class QWidget;

class kvJL_core : public QApplication, public mbar_handler {
    Q_OBJECT
public:
    // The size in points of the program's base font (at 72 per inch).
    static constexpr int kFontPoints = 12;
    // How long the open waits for the keyring's automatic-login digest before
    // it goes on without it (the answer still counts when it comes).
    static constexpr int kDigestWaitMs = 1500;

    kvJL_core(int &argc, char **argv);
    ~kvJL_core() override;

    // The application's open (stage 1); main() runs it from the event loop.
    virtual void open();
    // The application's close: saves the preferences and frees the data folder.
    virtual void close();
    // Writes the preferences file now, through the same atomic save as the
    // close, then raises prefsSaved; false when the file could not be written
    // (prefsUnwritten then tells why, in words: "the disk is full").
    bool savePrefs();
    QString prefsUnwritten() const { return m_prefsUnwritten; }
    // What the start found at the preferences' place that is no preferences
    // file of its own (a link to another file, a pipe, a folder), in the words
    // it was told; empty when there is none. Such a place is left as it is:
    // no save writes there.
    QString prefsLeft() const { return m_prefsLeft; }
    // The Preferences command; true when it was handled.
    virtual bool _mi_prefs_Action();

    // The application's part of the menus: it enables nothing itself and
    // carries out "mi_prefs".
    void menuEnable() override {}
    bool menuAction(const QString &name, int index) override;

    // The preferences; null only before the open made them.
    Dictionary *prefs() { return pPrf.get(); }
    // The data folder, an absolute path (empty before the open).
    QString path2Doc() const { return pDoc; }

    // kind 0: note; -1: fatal (the program then quits with a failure status);
    // any other: stop icon. The message is shown as it is, in words.
    void alertUser(int kind, const QString &title, const QString &message);
    // True once a fatal alert was shown: no later stage may run.
    bool isFatal() const { return m_fatal; }
    // True while the program quits: its windows are closing and will not come
    // back (closing the journal window then does not log out).
    bool isQuitting() const { return m_quitting; }

    // True when this run took over the data folder from a copy of the program
    // that ended without closing (a crash, a power loss): its files get the full
    // check before they are used.
    bool previousRunCrashed() const { return m_crashed; }
    // The name of the lock file in the data folder that keeps a second copy of the
    // program away while this one runs.
    static const QString kLockFile;

    // The store that keeps the automatic-login digest (the system's by default).
    void setCredentialStore(std::unique_ptr<mCredentials> store) { m_cred = std::move(store); }
    mCredentials *credentialStore() { return m_cred.get(); }
    // Removes the automatic-login digest from the keyring now (nothing to ask
    // when it is known to hold none), waiting for its answer.
    mCredentials::Written removeDigest();

    // Where the preferences file lives.
    static QString prefsFilePath();
    // The saved-location text of the user's Documents folder. Qt is asked for
    // it only while the desktop's folder settings ("user-dirs.dirs", which Qt
    // reads with an open that waits on a pipe) are a file or not there; else
    // it is "Documents" in the home folder.
    static QString documentsLocation();
    // What the folder settings are when they are no file (a named pipe, a
    // device, a link to one): "is a named pipe, not a file"; empty otherwise.
    static QString folderSettingsOdd();
    // The data folder that a place ("spth") holds: its "Brondwick" folder.
    static QString dataFolderIn(const QString &place);

    // The program's windows are made by factories that the program and the tests
    // install (the application object knows no window class); unset ones make none.
    struct WindowFactories {
        std::function<QWidget *()> login;
        std::function<QWidget *()> journal;
        std::function<QWidget *()> prefs;
    };
    static WindowFactories &windowFactories();

signals:
    // The preferences were saved from the preferences window: windows that
    // show them (list font and colours) refresh.
    void prefsSaved();

protected:
    // Quitting closes every window first; the flag is up while they close and
    // goes down again when one of them stays open.
    // A Quit first writes again the preferences the disk refused; when it
    // refuses them again the person chooses to quit anyway or stay (`mayQuit`).
    bool event(QEvent *event) override;
    // Raised at the end of stage 1.
    virtual void coreOpen() {}
    // Makes the preferences window; null while the program has none.
    virtual QWidget *makePrefsWindow() { return windowFactories().prefs ? windowFactories().prefs() : nullptr; }
    // Makes the preferences buffer; a seam for the failure path.
    virtual std::unique_ptr<Dictionary> makePrefs() { return std::make_unique<Dictionary>(); }
    // Stores the automatic-login digest in the keyring; once stored, the
    // close does not store it again.
    mCredentials::Written storeDigest(const QByteArray &digest);
    // The open's read of the automatic-login digest: still waiting for the
    // keyring (an unlock prompt open), or what it answered.
    bool digestPending() const { return m_digestPending; }
    mCredentials::Lookup digestRead() const { return m_digestRead; }
    // Raised when that read is answered after the open went on without it.
    virtual void digestAnswered() {}

private:
    void core_prefInit(Dictionary &prefs);
    void core_prefLoad(Dictionary &prefs);
    // How a save treats the automatic-login digest: a Save by the person
    // stores it again; the close stores it only when it changed in this run.
    enum class DigestWrite { Always, IfChanged };
    bool core_prefSave(Dictionary &prefs, DigestWrite how = DigestWrite::IfChanged);
    // Stores or removes the automatic-login digest. A digest the keyring would
    // not take turns automatic login off in `prefs`; either failure is told.
    void core_digestSave(Dictionary &prefs, DigestWrite how);
    void digestRead(mCredentials::Lookup found, const QByteArray &stored);
    // Asks the keyring to remove the digest; once removed, it is known to hold none.
    mCredentials::Written dropDigest();

    std::unique_ptr<Dictionary> pPrf;
    QString pDoc;
    // Locks the data folder for this run; false (after telling the person why)
    // when another running copy holds it or no lock can be made there.
    bool lockDataFolder();
    // Tells the person why this copy does not run and quits, leaving the
    // preferences and the data folder as they are.
    void refuseStart(const QString &text, const QString &informative);
    // Refuses the start when something other than a lock file of this user's
    // is at the lock's place (a link, a folder, a pipe, another user's file),
    // naming it; false when nothing stands there.
    bool refuseBlocked(const mFolderLock &lock);
    // Tells the person that the disk is full: the journal opens, and nothing
    // can be saved until there is room.
    void tellNoRoom();
    // False when the person chose to stay after the preferences could not be written at Quit.
    bool mayQuit();
    // Tells the person that the place chosen for the data ("spth") is not
    // there, and where this run keeps its data instead.
    void tellPlaceMissing(const QString &place);
    // Refuses the start when the data folder can't be made, telling where
    // it is made and what the person can do before a login.
    void refuseFolder();
    // Refuses the start when a folder the program keeps its files in (the
    // home folder, the folders of the settings and of Documents) has a path
    // Qt can't name: it would name another folder, a new one.
    bool refuseUnnamedHome();
    // Refuses the start when one of the data folder's own files (a database
    // file, its journal, a backup copy) is a link, a pipe, a folder or a device.
    bool refuseOddFile();

    std::unique_ptr<mCredentials> m_cred;
    // The automatic-login digest the store holds, as far as this run knows
    // (read at the open, or last stored or removed; empty when it holds none);
    // m_digestKnown false when the open could not read the keyring.
    QByteArray m_keptDigest;
    QByteArray m_fileDigest; // the digest an older preferences file held at the open
    bool m_digestKnown = false;
    bool m_digestPending = false;
    mCredentials::Lookup m_digestRead = mCredentials::Lookup::Missing;
    std::unique_ptr<mFolderLock> m_lock;
    QString m_lockedFolder;
    bool m_crashed = false;
    bool m_keepPrefs = false;
    QString m_prefsUnwritten; // why the last save of the preferences failed
    QString m_prefsTold;      // that failure told whole (mSaveFile::told)
    bool m_lossAccepted = false; // the person chose to quit without the unwritten preferences
    QByteArray m_prefsKept;      // the preferences as the file holds them, as far as this run knows
    QByteArray m_prefsLost;      // the preferences whose loss a close told
    bool m_prefsChanged = false; // the last save had a setting to keep that the file does not hold (nor was told lost)
    QString m_prefsLeft;         // see prefsLeft()
    // The file the preferences are written to: their path, or the preferences
    // file a link at that path names.
    QString m_prefsTarget;
    bool m_fatal = false;
    bool m_quitting = false;
};
