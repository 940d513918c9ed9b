// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <vector>

namespace vesikon {

// Files the program writes for a moment and removes right after use (the
// working image of a read, the region of a re-read, a file being written
// under a temporary name before it takes its place), which a crash leaves
// behind. They hold scans of guests' documents: a later start removes them.
// The folders may be shared with other desks, whose files of the moment are
// live; only files older than a day are taken.

// Where such files lie and how they are named.
struct LeftoverPlace {
    QString folder;          // ends with '/'
    QRegularExpression name; // the whole file name
    bool dayFolders = false; // also the archive's day sub-folders "Y/M/D/"
};

// The places of a program folder (ending with '/') whose archive folder is
// `archiveFolder` (the folder archive files are written into, without its
// day sub-folders).
std::vector<LeftoverPlace> programLeftoverPlaces(const QString& programFolder,
                                                 const QString& archiveFolder);

// Removes the files of `places` last changed before `changedBefore` and
// returns how many went. Only names are removed: a link is removed, never
// what it leads to (a temporary name that is a hard link of an archived
// picture leaves the picture as it is), and folders are never touched.
int removeLeftovers(const std::vector<LeftoverPlace>& places, const QDateTime& changedBefore);

// At a program start: the leftovers of programFolder() and of the archive
// named by `archivePath` (the "ArchivePath" setting as it stands: relative to
// the program folder, the folder itself when it ends with '/', else the
// folder it ends in), older than a day. Never throws.
int removeProgramLeftovers(const QString& archivePath);

} // namespace vesikon
