#pragma once

#include "platform/Error.h"

#include <QString>

namespace vantle {

class TrashError : public Error {
public:
    using Error::Error;
};

// The freedesktop.org Trash. An item on the device of $XDG_DATA_HOME goes to
// $XDG_DATA_HOME/Trash; an item on another device goes to the Trash at the
// top of its mount ($topdir/.Trash/$uid, else $topdir/.Trash-$uid). Items are
// only ever renamed into place: when that is impossible the item stays where
// it is and TrashError is thrown (nothing is copied and then deleted).
class Trash {
public:
    // Moves the file, folder or link at `path` and returns its path inside
    // the Trash's "files" folder; writes its ".trashinfo" beside it in "info".
    static QString moveToTrash(const QString& path);
};

} // namespace vantle
