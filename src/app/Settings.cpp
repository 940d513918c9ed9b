// SPDX-License-Identifier: Apache-2.0
#include "Settings.h"

#include "Errors.h"
#include "FileDescriptor.h"
#include "IniDocument.h"
#include "PrivateFiles.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcSettings, "vesikon.settings")

// A settings file is a page of text; anything far larger is not one.
constexpr qint64 kMaxSettingsFileBytes = 16 * 1024 * 1024;

// All access normally happens on the GUI thread; the lock keeps a worker
// that reads a key from interleaving with a read-modify-write.
std::recursive_mutex fileMutex;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What tells one state of the file from the next: a rewrite gives a new
// inode, an edit in place a new modification and change time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    bool sameState(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified == o.modified && changed == o.changed;
    }
};

FileStamp stampOf(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.mode = st.st_mode;
    s.owner = st.st_uid;
    s.group = st.st_gid;
    return s;
}

// File times move in steps (a few milliseconds here, up to two seconds on
// some mounts): a file changed within this long of a read may change again
// with the same times, so its bytes are compared while the time is this near.
constexpr qint64 kTimeStepNs = 2'000'000'000;

qint64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The settings file as last read: every AyarOku of a command looks at the
// file's state and reads it again only when it has changed.
struct LoadedFile {
    QString target; // the file written: a symbolic link is followed
    FileStamp stamp;
    QByteArray bytes;
    bool recent = false; // changed within a time step of being read
    std::shared_ptr<const IniDocument> doc = std::make_shared<IniDocument>();
    QString problem; // for the clerk; empty when the file reads cleanly
    bool announced = false;
    QString writeProblem; // why the last write into this state failed
    bool writeAnnounced = false;
};

QHash<QString, LoadedFile>& loadedFiles()
{
    static QHash<QString, LoadedFile> files;
    return files;
}

QString problemText(const QString& path, const IniDocument& doc)
{
    const QList<IniDocument::BadLine>& bad = doc.badLines();
    if (bad.isEmpty())
        return {};
    const QString name = QFileInfo(path).fileName();
    QString text = bad.size() == 1
                       ? QStringLiteral("%1 dosyasının %2. satırı okunamadı (%3)")
                             .arg(name)
                             .arg(bad.first().number)
                             .arg(bad.first().reason)
                       : QStringLiteral("%1 dosyasının %2. satırı (%3) ve %4 satır daha okunamadı")
                             .arg(name)
                             .arg(bad.first().number)
                             .arg(bad.first().reason)
                             .arg(bad.size() - 1);
    return text + QStringLiteral("; dosya değiştirilmeyecek, eksik ayarlar için varsayılan "
                                 "değerler kullanılıyor.");
}

QString targetOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// The file's present state, parsed once for each state.
LoadedFile load(const QString& path)
{
    LoadedFile& cached = loadedFiles()[path];
    struct stat st {};
    FileStamp stamp;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw EException(
                QStringLiteral("Ayar dosyası okunamıyor: %1 bir dosya değil").arg(path));
        stamp = stampOf(st);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        const int error = errno;
        throw EException(
            QStringLiteral("Ayar dosyası okunamıyor: %1 (%2)").arg(path, errnoText(error)));
    }
    const bool known = cached.stamp.sameState(stamp) && !cached.target.isEmpty();
    if (known && !cached.recent)
        return cached;

    QByteArray bytes;
    if (stamp.exists) {
        if (stamp.size > kMaxSettingsFileBytes)
            throw EException(QStringLiteral("Ayar dosyası okunamıyor: %1 (%2 bayt, bir ayar "
                                            "dosyası için fazla büyük)")
                                 .arg(path)
                                 .arg(stamp.size));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EException(
                QStringLiteral("Ayar dosyası okunamıyor: %1 (%2)").arg(path, file.errorString()));
        bytes = file.read(kMaxSettingsFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            throw EException(
                QStringLiteral("Ayar dosyası okunamıyor: %1 (%2)").arg(path, file.errorString()));
    }
    const bool recent = stamp.exists && nowNs() - stamp.modified < kTimeStepNs;
    if (known && bytes == cached.bytes) {
        cached.recent = recent;
        return cached;
    }

    LoadedFile fresh;
    fresh.target = targetOf(path);
    fresh.stamp = stamp;
    fresh.bytes = bytes;
    fresh.recent = recent;
    if (stamp.exists) {
        fresh.doc = std::make_shared<IniDocument>(IniDocument::parse(bytes));
        fresh.problem = problemText(path, *fresh.doc);
        if (!fresh.problem.isEmpty())
            qCWarning(lcSettings).noquote() << path << fresh.problem;
    }
    cached = fresh;
    return fresh;
}

QString siblingTempName(const QString& path)
{
    return path + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                QLatin1Char('0'));
}

// `bytes` complete and on the disk under a temporary name beside `path`,
// with the rights of `like` when that file exists (private otherwise).
QString writeTemporary(const QString& path, const QByteArray& bytes, const FileStamp& like)
{
    const QString temp = siblingTempName(path);
    FileDescriptor fd(openPrivateFile(temp, O_WRONLY | O_CREAT | O_EXCL));
    if (fd.get() < 0) {
        const int error = errno;
        throw EException(
            QStringLiteral("Ayar dosyasına yazılamıyor: %1 (%2)").arg(path, errnoText(error)));
    }
    if (like.exists) {
        // The file keeps its rights and, for root, its owner.
        ::fchmod(fd.get(), like.mode & 07777);
        if (::geteuid() == 0 && ::fchown(fd.get(), like.owner, like.group) != 0)
            qCWarning(lcSettings) << "owner of" << path << "not kept:" << errnoText(errno);
    }
    const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    int error = errno;
    const bool closed = fd.close();
    if (written && !closed)
        error = errno;
    if (!written || !closed) {
        ::unlink(QFile::encodeName(temp).constData());
        throw EException(
            QStringLiteral("Ayar dosyasına yazılamıyor: %1 (%2)").arg(path, errnoText(error)));
    }
    return temp;
}

// Keeps the file as it stands under the name + ".bak", replacing the last one.
void keepPrevious(const QString& path, const FileStamp& stamp)
{
    const QString backup = path + QStringLiteral(".bak");
    const QByteArray bak = QFile::encodeName(backup);
    const QString temp = siblingTempName(backup);
    const QByteArray tmp = QFile::encodeName(temp);
    // A second name for the same file costs nothing; where a folder has no
    // hard links, a copy.
    if (::link(QFile::encodeName(path).constData(), tmp.constData()) != 0) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            throw EException(QStringLiteral("Ayar dosyasının yedeği alınamadı: %1 (%2)")
                                 .arg(backup, old.errorString()));
        const QByteArray bytes = old.readAll();
        const QString copy = writeTemporary(backup, bytes, stamp);
        if (::rename(QFile::encodeName(copy).constData(), bak.constData()) != 0) {
            const int error = errno;
            ::unlink(QFile::encodeName(copy).constData());
            throw EException(QStringLiteral("Ayar dosyasının yedeği alınamadı: %1 (%2)")
                                 .arg(backup, errnoText(error)));
        }
        return;
    }
    if (::rename(tmp.constData(), bak.constData()) != 0) {
        const int error = errno;
        ::unlink(tmp.constData());
        throw EException(QStringLiteral("Ayar dosyasının yedeği alınamadı: %1 (%2)")
                             .arg(backup, errnoText(error)));
    }
}

// Replaces the settings file by `doc`, atomically: the previous file is kept
// as ".bak" first, and the new one has the rights of the old. A file that is
// read-only (no write right for anyone, whoever runs the program, root
// included) is not replaced.
void store(const QString& path, const LoadedFile& current, const IniDocument& doc)
{
    const QString target = current.target.isEmpty() ? targetOf(path) : current.target;
    if (current.stamp.exists && ((current.stamp.mode & 0222) == 0 ||
                                 ::access(QFile::encodeName(target).constData(), W_OK) != 0))
        throw EException(QStringLiteral("Ayar dosyası salt okunur, yazılamıyor: %1").arg(path));
    const QByteArray bytes = doc.serialize();
    const QString temp = writeTemporary(target, bytes, current.stamp);
    try {
        if (current.stamp.exists)
            keepPrevious(target, current.stamp);
    } catch (...) {
        ::unlink(QFile::encodeName(temp).constData());
        throw;
    }
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temp).constData());
        throw EException(
            QStringLiteral("Ayar dosyasına yazılamıyor: %1 (%2)").arg(path, errnoText(error)));
    }
    syncFolderOf(target);

    // What is on the disk now, without reading it back.
    LoadedFile& cached = loadedFiles()[path];
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        cached = LoadedFile{};
        cached.target = target;
        cached.stamp = stampOf(st);
        cached.bytes = bytes;
        cached.recent = nowNs() - cached.stamp.modified < kTimeStepNs;
        cached.doc = std::make_shared<IniDocument>(IniDocument::parse(bytes));
        cached.problem = problemText(path, *cached.doc);
    } else {
        cached = LoadedFile{};
    }
}

// A read whose default could not be written: logged once for each state of
// the file (every missing key of a read-only file fails alike), and kept for
// the window to tell the clerk once.
void noteWriteProblem(const QString& path, const QString& message)
{
    LoadedFile& cached = loadedFiles()[path];
    if (cached.writeProblem == message)
        return;
    cached.writeProblem = message;
    cached.writeAnnounced = false;
    qCWarning(lcSettings).noquote() << message;
}

} // namespace

QString settingsFilePath(const QString& stem)
{
    return programFolder() + stem + QStringLiteral(".Ini");
}

QString AyarOku(const QString& stem, const QString& section, const QString& key,
                const QString& defaultValue)
{
    std::lock_guard lock(fileMutex);
    const QString path = settingsFilePath(stem);
    try {
        const LoadedFile current = load(path);
        const std::optional<QString> stored = current.doc->value(section, key);
        if (stored && *stored != kMissingSentinel)
            return *stored;
        // A file with a line that cannot be read is kept as it is: the
        // default serves from memory, and the clerk has been told once.
        if (!current.doc->isClean())
            return defaultValue;
        IniDocument changed = *current.doc;
        if (!changed.setValue(section, key, defaultValue)) {
            qCWarning(lcSettings).noquote()
                << "not stored in the settings file, a name or value would not read back:"
                << section << key;
            return defaultValue;
        }
        store(path, current, changed);
        return defaultValue;
    } catch (const EException& e) {
        noteWriteProblem(path, e.message());
        return defaultValue;
    } catch (const std::exception& e) {
        noteWriteProblem(path, QString::fromUtf8(e.what()));
        return defaultValue;
    }
}

QString AyarYaz(const QString& stem, const QString& section, const QString& key,
                const QString& newValue)
{
    std::lock_guard lock(fileMutex);
    const QString path = settingsFilePath(stem);
    try {
        const LoadedFile current = load(path);
        if (!current.doc->isClean()) {
            qCWarning(lcSettings).noquote()
                << "not stored, the settings file has a line that cannot be read:" << section
                << key;
            return newValue;
        }
        IniDocument changed = *current.doc;
        if (!changed.setValue(section, key, newValue)) {
            qCWarning(lcSettings).noquote()
                << "not stored in the settings file, a name or value would not read back:"
                << section << key;
            return newValue;
        }
        store(path, current, changed);
        return {};
    } catch (const std::exception& e) {
        qCWarning(lcSettings).noquote() << "not stored:" << section << key << e.what();
        return newValue;
    }
}

QString readSettingsText(const QString& stem)
{
    std::lock_guard lock(fileMutex);
    try {
        return load(settingsFilePath(stem)).doc->text();
    } catch (const std::exception& e) {
        qCWarning(lcSettings) << e.what();
        return {};
    }
}

void writeSettingsText(const QString& text, const QString& stem)
{
    std::lock_guard lock(fileMutex);
    const QString path = settingsFilePath(stem);
    // The clerk's own text replaces the file, also one with a line that could
    // not be read: that is how such a line is mended. It keeps the file's
    // encoding and line ends.
    const LoadedFile current = load(path);
    store(path, current, IniDocument::fromText(text, *current.doc));
}

QString settingsFileProblem(const QString& stem)
{
    std::lock_guard lock(fileMutex);
    try {
        return load(settingsFilePath(stem)).problem;
    } catch (const EException& e) {
        return e.message();
    }
}

QString settingsProblemToAnnounce(const QString& stem)
{
    std::lock_guard lock(fileMutex);
    const QString path = settingsFilePath(stem);
    try {
        load(path);
    } catch (const EException& e) {
        return e.message();
    }
    LoadedFile& cached = loadedFiles()[path];
    if (!cached.problem.isEmpty() && !cached.announced) {
        cached.announced = true;
        return cached.problem;
    }
    if (!cached.writeProblem.isEmpty() && !cached.writeAnnounced) {
        cached.writeAnnounced = true;
        return cached.writeProblem;
    }
    return {};
}

bool settingLineUnreadable(const SettingKey& key, const QString& stem)
{
    std::lock_guard lock(fileMutex);
    try {
        return load(settingsFilePath(stem))
            .doc->keyLineUnreadable(key.section.toString(), key.key.toString());
    } catch (const EException& e) {
        qCWarning(lcSettings).noquote() << e.message();
        return true;
    }
}

QString unreadableSettingMessage(const SettingKey& key)
{
    return QStringLiteral("%1.Ini dosyasındaki [%2] bölümünün \"%3\" ayarı okunamıyor (satırda "
                          "okunamayan karakterler var ya da dosya okunamıyor). Kayıtlar başka bir "
                          "yere gitmesin diye varsayılan değer kullanılmadı. Bu satırı Ayarlar "
                          "penceresinde ya da bir metin düzenleyicide düzeltip dosyayı UTF-8 "
                          "olarak kaydediniz.")
        .arg(kSettingsStem.toString(), key.section.toString(), key.key.toString());
}

QString AyarOku(const SettingKey& key)
{
    return AyarOku(key, key.defaultValue.toString());
}

QString AyarOku(const SettingKey& key, const QString& defaultValue)
{
    return AyarOku(kSettingsStem.toString(), key.section.toString(), key.key.toString(),
                   defaultValue);
}

QString AyarYaz(const SettingKey& key, const QString& newValue)
{
    return AyarYaz(kSettingsStem.toString(), key.section.toString(), key.key.toString(), newValue);
}

bool isOn(const QString& value)
{
    return value == u"1";
}

int toIntOr(const QString& value, int fallback)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

} // namespace vesikon
