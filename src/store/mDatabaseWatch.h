#pragma once
// Whether a database file may have changed since a mark: another connection (of this program or another)
// committed ("pragma data_version" on a read-only connection of its own, kept open between the calls and holding
// no lock between them), or the file was replaced, resized or touched. `rbc_listData::refresh()` reloads only when
// this or `dataState()` (query, user) says so; other reloads (save, delete, View, header, import, categories) call
// `update()`.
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
