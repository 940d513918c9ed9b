// SPDX-License-Identifier: Apache-2.0
#include "SqliteFunctions.h"

#include "TurkishText.h"
#include "app/Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QVariant>
#include <memory>
#include <sqlite3.h>

namespace vesikon {
namespace {

void turkishLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // like(pattern, value [, escape]) as SQLite calls it for "value LIKE pattern".
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        const auto* e = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        const QString esc = QString::fromUtf8(e, sqlite3_value_bytes(argv[2]));
        const auto ucs4 = esc.toUcs4();
        if (ucs4.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = ucs4.front();
    }
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int valueBytes = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(ctx,
                       likeMatchUtf8(pattern, patternBytes, value, valueBytes, escape) ? 1 : 0);
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray folded =
        foldForSearch(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

sqlite3* rawHandle(QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw EException(QStringLiteral("SQLite bağlantısı beklenirken başka bir sürücü bulundu."));
    return *static_cast<sqlite3* const*>(v.constData());
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

SqliteHandle openFile(const QString& path, int flags, int busyTimeoutMs)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    SqliteHandle handle(raw);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        throw EException(QStringLiteral("Veritabanı dosyası açılamadı: %1 (%2)").arg(path, reason));
    }
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    return handle;
}

} // namespace

void installSqliteFunctions(QSqlDatabase& db)
{
    sqlite3* h = rawHandle(db);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(h, "like", 2, flags, nullptr, turkishLike, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "like", 3, flags, nullptr, turkishLike, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(h, "VESIKON_FOLD", 1, flags, nullptr, foldFunction, nullptr,
                                        nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw EException(QStringLiteral("SQLite arama işlevleri kurulamadı: %1")
                             .arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

bool looksLikeSqliteFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray head = file.read(16);
    if (head.isEmpty() && file.size() == 0)
        return true;
    return head == QByteArray("SQLite format 3\0", 16);
}

void snapshotSqliteFile(const QString& source, const QString& target, int busyTimeoutMs)
{
    SqliteHandle from = openFile(source, SQLITE_OPEN_READONLY, busyTimeoutMs);
    SqliteHandle to = openFile(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyTimeoutMs);
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        throw EException(QStringLiteral("Yedek başlatılamadı: %1")
                             .arg(QString::fromUtf8(sqlite3_errmsg(to.get()))));
    // All pages in one step: the source stays read-locked for the copy, so
    // the snapshot is consistent even while other desks write.
    QElapsedTimer waited;
    waited.start();
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited.elapsed() >= busyTimeoutMs)
            break;
        sqlite3_sleep(50);
    }
    const int finish = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finish;
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw EException(QStringLiteral("Veritabanı yedeklenemedi: %1 (%2)")
                             .arg(source, QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace vesikon
