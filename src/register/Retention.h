// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesikon {

class Database;

// The mark an anonymised entry carries in its document type column, where
// the list shows it.
inline constexpr QStringView kAnonymisedMark = u"Anonimleştirildi";

// The columns an anonymised entry keeps: its number, the date and time of
// the read (TARIH, SAAT, KAYITZAMANI), the room, how often it was
// transferred and its removal mark.
// Every other column of the register is emptied.
bool isKeptWhenAnonymised(QStringView column);

// Removes one archived picture for good; true when the file is gone (also
// when it was gone before), false with the reason in `why`.
using RemovePicture = std::function<bool(const QString& path, QString* why)>;

// The log of removals: one line for each, appended, never rewritten. The
// lines say what went, when and from which entry; never a guest's data.
class RemovalLog {
public:
    explicit RemovalLog(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }
    // "2024-05-13T10:00:00 <what>". Throws EException when it cannot write.
    void append(const QDateTime& when, const QString& what) const;

private:
    QString path_;
};

// The removal log's file name in the program folder.
inline constexpr QStringView kRemovalLogName = u"KVKK-Silme.log";

// What an erasure did.
struct ErasureResult {
    std::vector<qint64> entries; // anonymised, in number order
    int pictures = 0;            // archive pictures removed
    QStringList failures;        // pictures that could not be removed: entry kept for a retry
};

// Anonymises entry `id` now: its archive pictures (ONYUZ, ARKAYUZ) are
// removed first, then every personal column is emptied and the document
// type column says kAnonymisedMark, in one statement. An entry whose
// picture could not be removed keeps its data, so that nothing names a
// picture that is still there and a later run tries again. Each removal is
// logged. An entry already anonymised is left as it is. Throws EException
// for a database failure.
ErasureResult eraseEntry(Database& db, qint64 id, const RemovePicture& removePicture,
                         const RemovalLog& log, const QDateTime& now);

// The entries read before the first day of the period of `days` days that
// ends today (TARIH before today - days + 1) and not yet anonymised: each
// is erased as above. Nothing with `days` <= 0.
ErasureResult eraseExpiredEntries(Database& db, int days, const RemovePicture& removePicture,
                                  const RemovalLog& log, const QDateTime& now);

// The daily backup copies below `backupFolder` (its weekday sub-folders)
// last written before the period: removed, each logged. Returns the paths
// removed. Nothing with `days` <= 0.
QStringList removeExpiredBackups(const QString& backupFolder, int days, const RemovalLog& log,
                                 const QDateTime& now);

// The first moment kept by a period of `days` days that ends with `now`'s day.
QDateTime retentionStart(int days, const QDateTime& now);

} // namespace vesikon
