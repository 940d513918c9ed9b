// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace vesikon {

// The program folder holds scans of passports and identity cards, the
// register of guests and settings with connection strings: what the program
// creates there (and its backups) is for the user who runs it. New folders
// are made 0700 and new files 0600; the process umask still applies, so an
// administrator's stricter mask is kept, and nothing that already exists has
// its rights changed.
inline constexpr unsigned kPrivateFolderMode = 0700;
inline constexpr unsigned kPrivateFileMode = 0600;

// Creates `path` and every missing parent folder, each new one private.
// True when `path` is a folder afterwards; on failure `error` (when given)
// receives errno.
bool makePrivatePath(const QString& path, int* error = nullptr);

// Creates an empty private file at `path` when nothing is there yet. True
// when a file exists at `path` afterwards (created now or before); on
// failure `error` (when given) receives errno.
bool ensurePrivateFile(const QString& path, int* error = nullptr);

// open(2) of `path` with `flags`, a file created by it being private.
// Returns the descriptor or -1 with errno set.
int openPrivateFile(const QString& path, int flags);

} // namespace vesikon
