// SPDX-License-Identifier: Apache-2.0
#include "Register.h"

#include "RegisterSetup.h"
#include "TurkishText.h"
#include "app/Errors.h"
#include "app/ProgramState.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcRegister, "vesikon.register")

// Rows fetched at once around the one asked for, and the most kept.
constexpr int kFetchBatch = 64;
constexpr int kCacheLimit = 4096;

// The newest matches an opening finds, and how many more each step back
// finds: a screen shows some thirty rows.
constexpr int kFirstRows = 128;
constexpr int kMoreRows = 512;
// Entry numbers a step of the count starts with.
constexpr qint64 kCountBlock = 32768;

// Below this many entries in the date range the list reads them through the
// date index; above it a search text long enough goes through the trigram
// index first, and a shorter one along the table, newest first. Counting
// stops at the limit, so deciding costs little.
constexpr int kWideDateRange = 2000;

// The shortest text the SQLite trigram index can look up.
constexpr int kTrigram = 3;

// The tables of a register file besides KIMLIK: the search index and SQLite's own.
bool isRegisterTable(const QString& name)
{
    return name.compare(kKimlikTable, Qt::CaseInsensitive) == 0 ||
           name.startsWith(u"KIMLIK_ARAMA", Qt::CaseInsensitive) ||
           name.startsWith(u"sqlite_", Qt::CaseInsensitive);
}

int sqliteUserVersion(Database& db)
{
    QSqlQuery q = db.selectNative(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

// Refuses a register file that is not ours to write, before anything is
// written into it: a file no one may write (whoever runs the program, root
// included), a register of a newer program and a database of something else.
void refuseForeignRegister(Database& db)
{
    const QString path = db.filePath();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || ::access(QFile::encodeName(path).constData(), W_OK) != 0))
        throw EException(
            QStringLiteral("Kimlik veritabanı dosyası salt okunur: %1\nKayıt yapılamaz; dosyaya "
                           "dokunulmadı. Dosyanın yazma iznini açınız ya da \"Kimlik "
                           "Veritabani\" bölümündeki \"Connection String\" ayarını düzeltiniz.")
                .arg(path));
    const int version = sqliteUserVersion(db);
    if (version > kRegisterSchemaVersion)
        throw EException(
            QStringLiteral("\"%1\" bu programın daha yeni bir sürümünün kimlik veritabanı "
                           "(veritabanı sürümü %2, bu program %3 sürümüne kadar okur). Dosyaya "
                           "dokunulmadı. Programı güncelleyiniz ya da bağlantı cümlesini "
                           "düzeltiniz.")
                .arg(path)
                .arg(version)
                .arg(kRegisterSchemaVersion));
    if (db.hasTable(kKimlikTable.toString()))
        return;
    QStringList others;
    for (const QString& table : db.handle().tables(QSql::AllTables)) {
        if (!isRegisterTable(table))
            others << table;
    }
    if (!others.isEmpty())
        throw EException(
            QStringLiteral("\"%1\" bir kimlik veritabanı değil: KIMLIK tablosu yok, başka "
                           "tablolar var (%2). Dosyaya dokunulmadı. \"Kimlik Veritabani\" "
                           "bölümündeki \"Connection String\" ayarını düzeltiniz.")
                .arg(path, others.join(QStringLiteral(", "))));
}

// Whether the register's table is to be made: in an empty file (a new one,
// or one of 0 bytes), in the built-in register whose table another desk has
// not made yet, in a PostgreSQL database without it.
bool tableToBeMade(Database& db, bool builtIn)
{
    switch (db.kind()) {
    case DatabaseKind::PostgreSQL:
        return !db.hasTable(kKimlikTable.toString());
    case DatabaseKind::SQLite:
        return (db.createdNew() || builtIn) && !db.hasTable(kKimlikTable.toString());
    case DatabaseKind::SqlServer:
        break;
    }
    return false;
}

} // namespace

Register::Register(QObject* parent)
    : QObject(parent), clock_([] { return QDateTime::currentDateTime(); })
{
    criteria_.first = criteria_.last = today();
}

Register::~Register() = default;

void Register::setClock(std::function<QDateTime()> clock)
{
    clock_ = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

// --- the connection ------------------------------------------------------

void Register::setOptions(const RegisterOptions& options)
{
    options_ = options;
}

QString Register::connectionString() const
{
    if (!options_.connectionProblem.isEmpty())
        return {};
    return options_.connectionString.isEmpty() ? composeDefaultKimlikConnectionString()
                                               : options_.connectionString;
}

Database& Register::database()
{
    if (connected_)
        return *db_;
    // A setting that cannot be read names no register: the guest is not
    // filed into the built-in one in its place.
    if (!options_.connectionProblem.isEmpty())
        throw EException(options_.connectionProblem);
    // The options at every connection: a changed setting takes effect now.
    // The same string finds its connection still open from the last time,
    // with its caches warm; another string opens a new one.
    const QString cs = connectionString();
    setKimlikOnSqlServer(isSqlServerConnectionString(cs));
    if (!db_ || db_->connectionString().text() != cs || !db_->isOpen()) {
        db_.reset();
        // Only the built-in register is made when it is missing: a register
        // file named by the settings and gone (a moved program folder, a
        // share not mounted) is reported, not replaced by an empty one.
        Database::Options options;
        options.createMissingFile = isBuiltInRegister(cs);
        options.inspectFile = refuseForeignRegister;
        std::unique_ptr<Database> db = Database::open(cs, options);
        const bool create = tableToBeMade(*db, options.createMissingFile);
        searchColumn_ = prepareKimlikTable(*db, create);
        db_ = std::move(db);
        columnsChecked_ = false;
    }
    connected_ = true;
    return *db_;
}

void Register::disconnect()
{
    close();
    db_.reset();
}

void Register::executeCommand(const QString& statement)
{
    Database& db = database();
    AlterColumn alter;
    if (db.kind() == DatabaseKind::SQLite && parseAlterColumn(statement, &alter)) {
        // SQLite keeps whatever a column is given and cannot retype one; the
        // change only has to find its column, as it would elsewhere.
        const QStringList names = db.columnNames(alter.table);
        const bool found = std::any_of(names.cbegin(), names.cend(), [&](const QString& n) {
            return n.compare(alter.column, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            throw EException(
                QStringLiteral("Veritabanı komutu çalıştırılamadı: %1 tablosunda %2 alanı yok")
                    .arg(alter.table, alter.column));
        return;
    }
    db.execute(statement);
}

void Register::changeTransferCountColumn()
{
    executeCommand(QStringLiteral("ALTER TABLE KIMLIK ALTER COLUMN AKTARILDI INT "));
}

QStringList Register::repairTable()
{
    QStringList existing;
    try {
        existing = database().columnNames(kKimlikTable.toString());
    } catch (const std::exception& e) {
        qCWarning(lcRegister) << "probe failed:" << e.what();
        throw EException(QStringLiteral("Alter table yapılamadı !"));
    }
    const bool server = KimlikOnSqlServer();
    QStringList notAdded;
    for (const KimlikColumn& c : kimlikColumns()) {
        const QString name = c.name.toString();
        const bool present = std::any_of(existing.cbegin(), existing.cend(), [&](const QString& n) {
            return n.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (present)
            continue;
        QString type;
        switch (c.kind) {
        case ColumnKind::Text:
            type = (server ? QStringLiteral("NVarChar (%1)") : QStringLiteral("Text (%1)"))
                       .arg(c.size);
            break;
        case ColumnKind::AutoNumber:
            type = server ? QString() : QStringLiteral("COUNTER");
            break;
        case ColumnKind::Integer:
            type = QStringLiteral("INTEGER");
            break;
        case ColumnKind::DateTime:
            type = QStringLiteral("DATETIME");
            break;
        case ColumnKind::Boolean:
            type = QStringLiteral("BIT");
            break;
        }
        if (type.isEmpty()) {
            qCWarning(lcRegister).noquote() << "no column type for" << name;
            notAdded << QStringLiteral("Bu Alan Tipi Bulunamadı; Field Name :") + name;
            continue;
        }
        database().execute(QStringLiteral("ALTER TABLE [") + kKimlikTable.toString() +
                           QStringLiteral("] ADD ") + name + u' ' + type);
    }
    columnsChecked_ = false;
    try {
        open();
    } catch (const EException& e) {
        // The columns that could not be added are why the list stays closed.
        if (notAdded.isEmpty())
            throw;
        throw EException(notAdded.join(u'\n') + u'\n' + e.message());
    }
    return notAdded;
}

QStringList Register::openOrRepair()
{
    try {
        open();
        return {};
    } catch (const std::exception& e) {
        qCInfo(lcRegister) << "list did not open, repairing the table:" << e.what();
    }
    // A register that cannot be reached at all says why, rather than that
    // its table could not be repaired.
    database();
    return repairTable();
}

// --- criteria ------------------------------------------------------------

const QString& SearchCriteria::searchText(int column) const
{
    static const QString none;
    switch (column) {
    case col::ADI:
        return ad;
    case col::SOYADI:
        return soyad;
    case col::ODANO:
        return odaNo;
    case col::TCNO:
        return tcNo;
    case col::PASS_NO:
        return passNo;
    default:
        return none;
    }
}

void Register::setCriteria(const SearchCriteria& criteria)
{
    criteria_ = criteria;
}

void Register::setOnlyToTransfer(bool on)
{
    criteria_.onlyToTransfer = on;
    reload();
}

void Register::setShowRemoved(bool on)
{
    criteria_.showRemoved = on;
    reload();
}

void Register::clearSearch()
{
    criteria_.ad.clear();
    criteria_.soyad.clear();
    criteria_.tcNo.clear();
    criteria_.passNo.clear();
    criteria_.odaNo.clear();
    emit criteriaChanged();
    if (criteria_.onlyToTransfer) {
        criteria_.onlyToTransfer = false;
        emit criteriaChanged();
        reload();
    }
    if (criteria_.showRemoved) {
        criteria_.showRemoved = false;
        emit criteriaChanged();
        reload();
    }
    criteria_.first = criteria_.last = today();
    emit criteriaChanged();
}

// --- the list ------------------------------------------------------------

void Register::ensureColumns()
{
    if (columnsChecked_)
        return;
    // The list's columns are fixed; a table without one of them cannot be
    // listed until AlterTable has added it.
    const QStringList names = database().columnNames(kKimlikTable.toString());
    QStringList missing;
    for (const KimlikColumn& c : kimlikColumns()) {
        const bool present = std::any_of(names.cbegin(), names.cend(), [&](const QString& n) {
            return n.compare(c.name, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            missing << c.name.toString();
    }
    if (!missing.isEmpty())
        throw EException(QStringLiteral("KIMLIK tablosunda şu alanlar yok: %1")
                             .arg(missing.join(QStringLiteral(", "))));
    columnsChecked_ = true;
}

Register::ListQuery Register::listQuery()
{
    Database& db = database();
    const DatabaseKind kind = db.kind();
    const bool server = KimlikOnSqlServer();
    ListQuery query;
    QStringList& where = query.where;
    QVariantList& values = query.values;

    // 1. Entry dates, both days included; a time in TARIH still counts for its day.
    where << QStringLiteral("K.TARIH >= ?") << QStringLiteral("K.TARIH < ?");
    const QVariant from = db.toDbDateTime(criteria_.first.startOfDay());
    const QVariant to = db.toDbDateTime(criteria_.last.addDays(1).startOfDay());
    values << from << to;

    // 2. Search texts, matched literally anywhere in the column, folded: the
    // search column holds every searched column folded, so that one trigram
    // index serves them all; without it each column is folded as it is read.
    QStringList phrases;
    for (size_t which = 0; which < searchColumns().size(); ++which) {
        const QString& text = criteria_.searchText(searchColumns()[which]);
        if (text.isEmpty())
            continue;
        if (searchColumn_) {
            where << QStringLiteral("K.") + kSearchColumn.toString() +
                         QStringLiteral(" LIKE ? ESCAPE '!'");
            values << searchColumnPattern(int(which), text);
            const QString folded = foldedSearchText(text);
            if (folded.size() >= kTrigram)
                phrases << u'"' + QString(folded).replace(u'"', QStringLiteral("\"\"")) + u'"';
            continue;
        }
        const QString name =
            QStringLiteral("K.") + kimlikColumns()[size_t(searchColumns()[which])].name.toString();
        if (kind == DatabaseKind::PostgreSQL)
            where << postgresFold(name) + QStringLiteral(" LIKE ") + postgresFold(u"?") +
                         QStringLiteral(" ESCAPE '!'");
        else
            where << name + QStringLiteral(" LIKE ? ESCAPE '!'");
        values << containsPattern(text);
    }

    // 3. Only entries still to be transferred.
    if (criteria_.onlyToTransfer)
        where << QStringLiteral("K.AKTARILDI = 0");
    // 4. Removed entries stay hidden. A Jet register lists only a false mark;
    // on a server an empty mark counts as not removed.
    if (!criteria_.showRemoved)
        where << (server ? QStringLiteral("ISNULL(K.SILINDI,0) = 0")
                         : QStringLiteral("K.SILINDI = 0"));

    query.from = QStringLiteral(" FROM KIMLIK K");
    // A few entries in the date range are read through the date index; over
    // a wide range a trigram phrase finds its entries through its index
    // (PostgreSQL's trigram index takes the phrases from the LIKE patterns
    // themselves).
    const bool sqlServer = kind == DatabaseKind::SqlServer;
    QSqlQuery inRange = db.selectNative(
        QStringLiteral("SELECT count(*) FROM (SELECT %1 1 AS N FROM KIMLIK WHERE TARIH >= ? AND "
                       "TARIH < ?%2) R")
            .arg(sqlServer ? QStringLiteral("TOP %1").arg(kWideDateRange) : QString(),
                 sqlServer ? QString() : QStringLiteral(" LIMIT %1").arg(kWideDateRange)),
        {from, to});
    const bool wide = !inRange.next() || inRange.value(0).toInt() >= kWideDateRange;
    inRange.finish();
    query.indexed = !wide || (kind == DatabaseKind::PostgreSQL && searchColumn_ && !phrases.isEmpty());
    if (wide && kind == DatabaseKind::SQLite) {
        if (!phrases.isEmpty() && hasSqliteSearchIndex(db)) {
            // The entries whose search column holds every text (a phrase of
            // trigrams is a substring), from the trigram index, then the
            // exact tests above on each of them.
            query.from = QStringLiteral(
                " FROM (SELECT rowid AS ID FROM KIMLIK_ARAMA WHERE KIMLIK_ARAMA MATCH ?) A "
                "CROSS JOIN KIMLIK K ON K.KIMLIKID = A.ID");
            values.prepend(phrases.join(QStringLiteral(" AND ")));
            query.indexed = true;
        } else {
            // Most entries are in the range: they are read newest first
            // along the table itself, which stops as soon as a page is full,
            // rather than all of them through the date index and sorted.
            query.from = QStringLiteral(" FROM KIMLIK K NOT INDEXED");
        }
    }
    return query;
}

std::vector<qint64> Register::queryIds(qint64 below, int limit, bool* more)
{
    Database& db = database();
    QStringList where = query_.where;
    QVariantList values = query_.values;
    if (below > 0) {
        where << QStringLiteral("K.KIMLIKID < ?");
        values << below;
    }
    // One more than asked for tells whether there are more.
    const int wanted = limit + 1;
    const QString sql = QStringLiteral("SELECT TOP %1 K.KIMLIKID").arg(wanted) + query_.from +
                        QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" ORDER BY K.KIMLIKID DESC");
    QSqlQuery q = db.select(sql, values);
    std::vector<qint64> ids;
    while (q.next() && int(ids.size()) < wanted)
        ids.push_back(q.value(0).toLongLong());
    q.finish();
    *more = int(ids.size()) > limit;
    if (*more)
        ids.pop_back();
    std::reverse(ids.begin(), ids.end());
    return ids;
}

int Register::fetchOlderRows()
{
    if (!hasOlderRows() || ids_.empty())
        return 0;
    bool more = false;
    std::vector<qint64> older = queryIds(ids_.front(), kMoreRows, &more);
    complete_ = !more;
    const int added = int(older.size());
    if (added == 0)
        return 0;
    older.insert(older.end(), ids_.begin(), ids_.end());
    ids_ = std::move(older);
    if (current_ >= 0)
        current_ += added;
    emit rowsPrepended(added);
    return added;
}

std::optional<qint64> Register::matchCount() const
{
    if (!open_)
        return std::nullopt;
    if (complete_)
        return qint64(ids_.size());
    if (!count_.done)
        return std::nullopt;
    // The rows found from `floor` up (entries saved since included), and the
    // older ones counted.
    const auto first = std::lower_bound(ids_.begin(), ids_.end(), count_.floor);
    return qint64(ids_.end() - first) + count_.older;
}

qint64 Register::countBelow(qint64 below, qint64 from)
{
    Database& db = database();
    QStringList where = query_.where;
    QVariantList values = query_.values;
    where << QStringLiteral("K.KIMLIKID < ?");
    values << below;
    if (from > 0) {
        where << QStringLiteral("K.KIMLIKID >= ?");
        values << from;
    }
    QSqlQuery q = db.select(QStringLiteral("SELECT count(*)") + query_.from +
                                QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                            values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

void Register::countMatches()
{
    if (const std::optional<qint64> known = matchCount()) {
        emit matchesCounted(*known);
        return;
    }
    if (!open_ || count_.running)
        return;
    count_ = MatchCount{};
    count_.running = true;
    count_.floor = count_.next = ids_.front();
    if (!query_.indexed) {
        QSqlQuery q = database().selectNative(QStringLiteral("SELECT min(KIMLIKID) FROM KIMLIK"));
        count_.lowest = q.next() ? q.value(0).toLongLong() : 0;
    }
    count_.block = kCountBlock;
    if (!countTimer_) {
        countTimer_ = new QTimer(this);
        countTimer_->setSingleShot(true);
        countTimer_->setInterval(0);
        connect(countTimer_, &QTimer::timeout, this, [this] {
            // No failure escapes the event: the count then stays unknown.
            try {
                if (countStep())
                    countTimer_->start();
            } catch (const std::exception& e) {
                qCWarning(lcRegister) << "matches not counted:" << e.what();
                stopCounting();
            }
        });
    }
    countTimer_->start();
}

// Counts the next block of entries; false when the count is done.
bool Register::countStep()
{
    if (!count_.running || !open_)
        return false;
    QElapsedTimer timer;
    timer.start();
    // An index counts everything at once; the table is read a block of
    // entry numbers at a time, a block sized to take some 20 ms.
    const qint64 from =
        query_.indexed ? 0 : std::max<qint64>(count_.lowest, count_.next - count_.block);
    count_.older += countBelow(count_.next, from);
    count_.next = from;
    if (query_.indexed || from <= count_.lowest) {
        count_.running = false;
        count_.done = true;
        emit matchesCounted(*matchCount());
        return false;
    }
    const qint64 ms = timer.elapsed();
    if (ms < 10)
        count_.block *= 2;
    else if (ms > 40 && count_.block > kCountBlock / 8)
        count_.block /= 2;
    return true;
}

void Register::stopCounting()
{
    count_ = MatchCount{};
    if (countTimer_)
        countTimer_->stop();
}

qint64 Register::countMatchesNow()
{
    if (const std::optional<qint64> known = matchCount())
        return *known;
    countMatches();
    if (countTimer_)
        countTimer_->stop();
    while (countStep()) {
    }
    return matchCount().value_or(0);
}

void Register::open()
{
    if (open_)
        return;
    std::vector<qint64> ids;
    bool more = false;
    try {
        ensureColumns();
        fillSearchColumnOnOpen();
        query_ = listQuery();
        ids = queryIds(0, kFirstRows, &more);
    } catch (...) {
        // Whatever failed (a server gone, a table changed), the next
        // opening starts from a fresh connection.
        disconnect();
        throw;
    }
    ids_ = std::move(ids);
    complete_ = !more;
    stopCounting();
    cache_.clear();
    open_ = true;
    state_ = EditState::Browse;
    // After opening the list stands on its last row.
    current_ = ids_.empty() ? -1 : int(ids_.size()) - 1;
    emit listReset();
    emit currentRowChanged(current_);
}

void Register::fillSearchColumnOnOpen()
{
    if (!searchColumn_)
        return;
    // Entries that a program without the search column wrote since the last
    // opening get theirs now; the index on the entries without one makes
    // this free when there are none.
    try {
        fillSearchColumn(database());
    } catch (const EException& e) {
        // The list then searches the columns themselves, found all the same.
        qCWarning(lcRegister).noquote() << "search column not filled:" << e.message();
        searchColumn_ = false;
    }
}

void Register::close()
{
    const bool wasOpen = open_;
    open_ = false;
    ids_.clear();
    complete_ = true;
    stopCounting();
    cache_.clear();
    current_ = -1;
    state_ = EditState::Browse;
    // The next opening connects anew: it reads the connection string again.
    connected_ = false;
    if (wasOpen) {
        emit listReset();
        emit currentRowChanged(current_);
    }
}

void Register::reload()
{
    close();
    open();
}

RegisterRow Register::readRow(const QSqlQuery& q) const
{
    RegisterRow row;
    for (int i = 0; i < kKimlikColumnCount; ++i) {
        const QVariant v = q.value(i);
        if (v.isNull())
            continue;
        switch (kimlikColumns()[size_t(i)].kind) {
        case ColumnKind::Text:
            row[size_t(i)] = v.toString();
            break;
        case ColumnKind::DateTime: {
            const QDateTime dt = db_->fromDbDateTime(v);
            if (dt.isValid())
                row[size_t(i)] = dt;
            break;
        }
        case ColumnKind::Boolean: {
            const QString t = v.toString().trimmed();
            row[size_t(i)] =
                (t.isEmpty() || t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0) ? 0 : 1;
            break;
        }
        case ColumnKind::AutoNumber:
        case ColumnKind::Integer:
            row[size_t(i)] = v.toLongLong();
            break;
        }
    }
    return row;
}

void Register::fetchAround(int row)
{
    if (cache_.size() > kCacheLimit)
        cache_.clear();
    const int first = std::max(0, row - kFetchBatch / 4);
    const int last = std::min(rowCount(), first + kFetchBatch);
    QVariantList ids;
    QStringList marks;
    for (int r = first; r < last; ++r) {
        if (cache_.contains(ids_[size_t(r)]))
            continue;
        ids << ids_[size_t(r)];
        marks << QStringLiteral("?");
    }
    if (ids.isEmpty())
        return;
    Database& db = database();
    QSqlQuery q =
        db.select(QStringLiteral("SELECT ") + kimlikSelectList(db.kind()) +
                      QStringLiteral(" FROM KIMLIK WHERE KIMLIKID IN (") + marks.join(u',') + u')',
                  ids);
    while (q.next()) {
        const RegisterRow r = readRow(q);
        cache_.insert(r[col::KIMLIKID].toLongLong(), r);
    }
    // An entry that no longer exists shows empty rather than being asked for again.
    for (const QVariant& id : std::as_const(ids)) {
        if (!cache_.contains(id.toLongLong()))
            cache_.insert(id.toLongLong(), RegisterRow{});
    }
}

const RegisterRow& Register::rowAt(int row)
{
    static const RegisterRow empty{};
    if (row < 0 || row >= rowCount())
        return empty;
    const qint64 id = ids_[size_t(row)];
    auto it = cache_.constFind(id);
    if (it == cache_.cend()) {
        fetchAround(row);
        it = cache_.constFind(id);
        if (it == cache_.cend())
            return empty;
    }
    return *it;
}

RegisterRow Register::fetchRow(qint64 id)
{
    Database& db = database();
    QSqlQuery q = db.select(QStringLiteral("SELECT ") + kimlikSelectList(db.kind()) +
                                QStringLiteral(" FROM KIMLIK WHERE KIMLIKID = ?"),
                            {id});
    if (!q.next())
        throw EException(
            QStringLiteral(
                "%1 numaralı kimlik kaydı bulunamadı; başka bir yerden silinmiş olabilir.")
                .arg(id));
    RegisterRow row = readRow(q);
    cache_.insert(id, row);
    return row;
}

void Register::setCurrentRow(int row)
{
    if (!open_ || row < 0 || row >= rowCount() || row == current_)
        return;
    current_ = row;
    emit currentRowChanged(row);
}

std::optional<qint64> Register::currentId() const
{
    if (!hasCurrent())
        return std::nullopt;
    return ids_[size_t(current_)];
}

RegisterRow Register::currentValues()
{
    if (!hasCurrent())
        return RegisterRow{};
    return rowAt(current_);
}

// --- commands ------------------------------------------------------------

QString Register::valueText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // A time of day alone is kept on the day the date count starts from.
        if (dt.date() == QDate(1899, 12, 30))
            return dt.time().toString(kTimeFormat.toString());
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(kShortDateFormat.toString());
        return dt.toString(kShortDateFormat.toString() + u' ' + kTimeFormat.toString());
    }
    return value.toString();
}

void Register::show(Reading& reading)
{
    if (open_) {
        // An empty list shows empty values, as a dataset without rows does.
        const RegisterRow row = currentValues();
        for (const FieldInfo& info : readingFields()) {
            const auto column =
                boundColumn(info.field, [](const QString& n) { return isKimlikColumn(n); });
            if (!column)
                continue;
            reading.setText(info.field, valueText(row[size_t(kimlikColumnIndex(*column))]));
        }
    }
    emit entryShown();
}

std::optional<RemovalRequest> Register::removalOfCurrent()
{
    if (!hasCurrent())
        return std::nullopt;
    RemovalRequest request;
    request.id = *currentId();
    const RegisterRow row = fetchRow(request.id);
    request.removed = row[col::SILINDI].toInt() != 0;
    const QString action =
        request.removed ? QStringLiteral(" Geri Almak ") : QStringLiteral(" Silmek ");
    request.question = row[col::ADI].toString() + QStringLiteral(" ") +
                       row[col::SOYADI].toString() + QStringLiteral(" Ait ") +
                       QString::number(request.id) + QStringLiteral("ID Nolu Kimlik Kaydını ") +
                       action + QStringLiteral(" İstiyor musunuz ? ");
    return request;
}

void Register::setMarkAndReload(qint64 id, bool removed)
{
    database().execute(QStringLiteral("UPDATE KIMLIK SET SILINDI = ? WHERE KIMLIKID = ?"),
                       {removed ? 1 : 0, id});
    reload();
}

void Register::remove(qint64 id)
{
    setMarkAndReload(id, true);
}

void Register::restore(qint64 id)
{
    setMarkAndReload(id, false);
}

void Register::repairRemovalMarks()
{
    // Jet's own dialect; a SQL Server register rejects it and says so.
    database().execute(QStringLiteral("UPDATE KIMLIK SET SILINDI=0 WHERE ISNULL(SILINDI)"));
    cache_.clear();
}

void Register::countTransfer()
{
    if (!hasCurrent()) {
        // A list that shows no entry (a filter with no rows) has nothing to
        // count on: like the list's dataset edited while empty, it starts a
        // new entry that holds the count alone.
        beginInsert();
        putValue(col::AKTARILDI, 1);
        post();
        return;
    }
    const qint64 id = *currentId();
    database().execute(
        QStringLiteral("UPDATE KIMLIK SET AKTARILDI = ISNULL(AKTARILDI,0) + 1 WHERE KIMLIKID = ?"),
        {id});
    fetchRow(id);
    emit rowChanged(current_);
}

} // namespace vesikon
