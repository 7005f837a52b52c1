#pragma once
// Second class of the application object: the journal, bio-data and notes
// databases, record keys, and the enciphering of stored texts.
//
// A file's tables are made in one transaction; a file lacking some of them is completed (`kvJL_data::db_makeFile`,
// `db_completeFile`).
#include "kvJL_core.h"
#include "store/mDatabase.h"
#include "store/mEncryption.h"
#include "store/mSchema.h"

#include <QByteArray>
#include <functional>
#include <memory>

class kvJL_data : public kvJL_core {
    Q_OBJECT
public:
    using kvJL_core::kvJL_core;

    // The database files (absolute paths); empty when a file could not be made.
    virtual QString path2Main() const { return pDBm; }
    virtual QString path2Note() const { return pDBn; }
    // The seed of a new record key: a 32-bit hash of the text's UTF-8 bytes.
    virtual qint32 hash(const QString &text) const;
    // A key as the decimal text used in SQL and messages.
    virtual QString key2str(qint32 key) const;
    virtual QString path2Biod() const { return pDBb; }
    // Enciphers (encrypt true) or deciphers a text with the key; "Fail" after a
    // message when the cipher fails. With ok given, it tells the outcome instead,
    // and the keyed cipher is kept for the next text under the same key (many
    // texts in a row: an import), until forgetCipher().
    virtual QString encryptData(const QString &text, const QByteArray &key, bool encrypt, bool *ok = nullptr);

    // Re-enciphers all of an owner's enciphered entry and note texts from oldKey
    // to newKey in one transaction over both files; nothing changes unless all
    // succeed. Call it before the new password digest is stored.
    virtual bool reencryptTexts(qint32 owner, const QByteArray &oldKey, const QByteArray &newKey);

protected:
    // Stage 2 of the open.
    void coreOpen() override;
    // Raised at the end of stage 2.
    virtual void dataOpen() {}

    // Category names are never enciphered.
    virtual void encryptKvJLClas(bool encrypt, qint32 owner, const QByteArray &key);
    // Bring all of the owner's journal entries (notes) to the wanted form, one
    // transaction per file; a text the cipher fails on stays as it was, reported once.
    virtual bool encryptKvJLMain(bool encrypt, qint32 owner, const QByteArray &key);
    virtual bool encryptNoteKvJL(bool encrypt, qint32 owner, const QByteArray &key);

    // Fatal alert for an existing database file that is damaged or unreadable
    // (state: what the probe found; without it, every page of the file is
    // checked, unless it passed that check in this start and is unchanged
    // since); true when the file may be used.
    bool db_fileUsable(const QString &path);
    bool db_fileUsable(const QString &path, mDatabase::State state);
    // Creates the tables that an existing file lacks, in one transaction (a file
    // that an interrupted start left with only some of them); false after a fatal
    // alert.
    using TableMaker = std::function<bool(mDatabase &)>;
    bool db_completeFile(const QString &path, const QList<std::pair<QString, TableMaker>> &tables);
    // The file of that name in the folder, made with its tables in one
    // transaction when missing (an interrupted start leaves an empty file, made
    // anew next time); an existing file gains the tables it lacks when complete
    // is true.
    enum class Made { Existing, Created, Failed };
    Made db_makeFile(const QString &folder, const QString &name, QString &path,
                     const QList<std::pair<QString, TableMaker>> &tables, bool complete = true);
    // A fatal "Database Error" alert, unless one was shown already.
    void fatal(const QString &message);
    // Drops the kept cipher and wipes its key (the session's end).
    void forgetCipher();

private:
    std::unique_ptr<mCipher> m_cipher;
    QByteArray m_cipherKey;

    QString db_initKvJL(const QString &folder, const QString &name);
    QString db_initBiod(const QString &folder, const QString &name);
    QString db_initNote(const QString &folder, const QString &name);
    bool db_initKvJLMain(mDatabase &db);
    bool db_initKvJLClas(mDatabase &db);
    bool db_initKvJLImmu(mDatabase &db);
    bool db_initBiodGnrl(mDatabase &db);
    bool db_initBiodMedi(mDatabase &db);
    bool db_initBiodRefr(mDatabase &db);
    bool db_hasTable(const QString &table, const QString &file);
    // The version check of an existing journal file and of the notes file beside it.
    void db_kvJLChck(const QString &file);
    // The upgrade of what `due` names (to the current row version, the only
    // target): a backup of each file converted, then both converted in one
    // transaction; false after a fatal alert naming the file and the cause.
    bool db_kvJLUpdt(mDatabase &db, const mSchema::Upgrade &due, const QString &notes);

    QList<std::pair<QString, TableMaker>> journalTables();

    QString pDBm;
    QString pDBn;
    QString pDBb;
};
