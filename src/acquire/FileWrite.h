// SPDX-License-Identifier: Apache-2.0
#pragma once

// Private to the acquisition layer: writing files so that they appear whole
// or not at all.

#include <QByteArray>
#include <QString>

namespace vesikon::detail {

// A complete copy of some bytes under a hidden temporary name in a folder,
// flushed to disk; removed when the object goes unless it was moved to its
// place. Throws EException (with `what` in the message) when it cannot be
// written.
class TempFile {
public:
    TempFile(const QString& folder, const QByteArray& bytes, const QString& what);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& path() const { return path_; }

    // Renames over `target` (replacing it). False with errno set on failure.
    bool renameTo(const QString& target);
    // Gives the file the name `target` only when that name is free; the
    // temporary goes either way when it succeeds. Returns 0 on success, else
    // errno (EEXIST when the name is taken).
    int claim(const QString& target);

private:
    QString path_;
    bool placed_ = false;
};

// A file that one read keeps to itself: created under a fresh name, `prefix`
// followed by random letters, in `folder`, readable and writable by the user
// alone, holding `bytes`. No other read, in this process or another one
// sharing the folder, opens or replaces it. Removed when the object goes.
// Throws EException (with `what` in the message) when it cannot be written.
class PrivateFile {
public:
    PrivateFile(const QString& folder, const QString& prefix, const QByteArray& bytes,
                const QString& what);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
};

// The errno text for messages.
QString errnoText(int error);

} // namespace vesikon::detail
