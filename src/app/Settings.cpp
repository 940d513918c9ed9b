#include "Settings.h"

#include "Errors.h"
#include "Messages.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Values are kept as the UTF-8 bytes of the file; no wide-char conversion.
#define SI_NO_CONVERSION
// Debian's header keeps the template bodies behind this switch.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <mutex>
#include <string>

namespace vesikon {
namespace {

// All access normally happens on the GUI thread; the lock only keeps a
// worker that reads a key from interleaving its read-modify-write.
std::recursive_mutex fileMutex;

// Windows compares profile names by upper-casing them. We do the same and
// additionally let the four Turkish i's meet, so that "Tarama Sonrası" and
// "TARAMA SONRASI" as well as "İ" and "i" name the same section or key.
QString foldName(QStringView name)
{
    QString folded;
    folded.reserve(name.size());
    for (const QChar ch : name.trimmed()) {
        switch (ch.unicode()) {
        case u'i':
        case u'I':
        case 0x0130: // İ
        case 0x0131: // ı
            folded += u'I';
            break;
        default:
            folded += ch.toUpper();
        }
    }
    return folded;
}

using Ini = CSimpleIniCaseA;

class SettingsFile {
public:
    explicit SettingsFile(QString path) : path_(std::move(path)) { ini_.SetUnicode(true); }

    void load()
    {
        QFile file(path_);
        if (!file.exists())
            return;
        if (!file.open(QIODevice::ReadOnly))
            throw EException(
                QStringLiteral("Ayar dosyası okunamıyor: %1 (%2)").arg(path_, file.errorString()));
        const QByteArray data = file.readAll();
        // LoadData drops a UTF-8 byte-order mark when there is one.
        if (ini_.LoadData(data.constData(), size_t(data.size())) < 0)
            throw EException(QStringLiteral("Ayar dosyası okunamıyor: %1").arg(path_));
    }

    // The stored spelling of a section equal to `section` without regard to
    // case, or the given spelling for a new one.
    std::string sectionName(const QString& section) const
    {
        const QString wanted = foldName(section);
        Ini::TNamesDepend sections;
        ini_.GetAllSections(sections);
        for (const auto& entry : sections) {
            if (foldName(QString::fromUtf8(entry.pItem)) == wanted)
                return entry.pItem;
        }
        return section.trimmed().toStdString();
    }

    std::string keyName(const std::string& section, const QString& key) const
    {
        const QString wanted = foldName(key);
        Ini::TNamesDepend keys;
        if (ini_.GetAllKeys(section.c_str(), keys)) {
            for (const auto& entry : keys) {
                if (foldName(QString::fromUtf8(entry.pItem)) == wanted)
                    return entry.pItem;
            }
        }
        return key.trimmed().toStdString();
    }

    // nullopt when the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const
    {
        const std::string s = sectionName(section);
        const std::string k = keyName(s, key);
        const char* v = ini_.GetValue(s.c_str(), k.c_str(), nullptr);
        if (!v)
            return std::nullopt;
        return QString::fromUtf8(v);
    }

    void setValue(const QString& section, const QString& key, const QString& value)
    {
        const std::string s = sectionName(section);
        const std::string k = keyName(s, key);
        if (ini_.SetValue(s.c_str(), k.c_str(), value.toStdString().c_str()) < 0)
            throw EException(QStringLiteral("Ayar yazılamadı: [%1] %2").arg(section, key));
    }

    void save() const
    {
        std::string text;
        if (ini_.Save(text, /*a_bAddSignature=*/false) < 0)
            throw EException(QStringLiteral("Ayar dosyası hazırlanamadı: %1").arg(path_));
        writeFileAtomically(path_, QByteArray::fromStdString(text));
    }

    static void writeFileAtomically(const QString& path, const QByteArray& bytes)
    {
        const bool isNew = !QFileInfo::exists(path);
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly))
            throw EException(QStringLiteral("Ayar dosyasına yazılamıyor: %1 (%2)")
                                 .arg(path, file.errorString()));
        // The file holds connection strings with passwords: a file we create
        // is readable by its owner only. An existing file keeps its rights.
        if (isNew)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw EException(QStringLiteral("Ayar dosyasına yazılamıyor: %1 (%2)")
                                 .arg(path, file.errorString()));
    }

private:
    QString path_;
    Ini ini_;
};

} // namespace

QString settingsFilePath(const QString& stem)
{
    return programFolder() + stem + QStringLiteral(".Ini");
}

QString AyarOku(const QString& stem, const QString& section, const QString& key,
                const QString& defaultValue)
{
    std::lock_guard lock(fileMutex);
    try {
        SettingsFile file(settingsFilePath(stem));
        file.load();
        const std::optional<QString> stored = file.value(section, key);
        if (stored && *stored != kMissingSentinel)
            return *stored;
        file.setValue(section, key, defaultValue);
        file.save();
        return defaultValue;
    } catch (const EException& e) {
        ShowMessage(e.message());
        return defaultValue;
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return defaultValue;
    }
}

QString AyarYaz(const QString& stem, const QString& section, const QString& key,
                const QString& newValue)
{
    std::lock_guard lock(fileMutex);
    try {
        SettingsFile file(settingsFilePath(stem));
        file.load();
        file.setValue(section, key, newValue);
        file.save();
        return {};
    } catch (const std::exception&) {
        return newValue;
    }
}

QString readSettingsText(const QString& stem)
{
    std::lock_guard lock(fileMutex);
    QFile file(settingsFilePath(stem));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return QString::fromUtf8(data);
}

void writeSettingsText(const QString& text, const QString& stem)
{
    std::lock_guard lock(fileMutex);
    SettingsFile::writeFileAtomically(settingsFilePath(stem), text.toUtf8());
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
