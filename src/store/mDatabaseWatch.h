#pragma once
// Tells whether a database file may have changed since a mark: another
// connection (of this program or another) committed a change, or the file was
// replaced, resized or touched. It keeps its own read-only connection open
// between the calls (holding no lock between them), so the engine's
// "pragma data_version" counts every commit of every other connection.
//
// `mDatabaseWatch` answers whether a file changed since `mark()`: another connection committed
// ("pragma data_version" on its own idle connection), or the file was replaced or touched. `rbc_listData::refresh()`
// reloads only when the watch or `dataState()` (what else the rows depend on: query, user) says so, and always sets
// the list font; the journal window's activation calls it. Other reloads (save, delete, View, header, import,
// categories) call `update()` as before.
#include "store/mDatabase.h"
#include "store/mFilesLeft.h"

#include <QString>

class mDatabaseWatch {
public:
    explicit mDatabaseWatch(const QString &path);
    ~mDatabaseWatch();
    mDatabaseWatch(const mDatabaseWatch &) = delete;
    mDatabaseWatch &operator=(const mDatabaseWatch &) = delete;

    // Takes the file's state now: call it before reading what depends on the file.
    void mark();
    // True when the file may have changed since the last mark(), and always
    // before the first one or when the state can't be read.
    bool changed();

private:
    struct State {
        bool valid = false;
        qint64 version = 0;
        mFilesLeft::FileState file;
        bool operator==(const State &o) const = default;
    };
    State current();

    QString m_path;
    mDatabase m_db;
    State m_marked;
};
