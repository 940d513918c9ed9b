// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringView>

namespace vesikon {

// Settings file "Vesikon.Ini" in the program folder, with the semantics of
// the Windows private-profile functions: section and key names compared
// without regard to case (Turkish dotted and dotless i included), values as
// text (IniDocument).
//
// The file is read as UTF-8 (with or without a byte-order mark), UTF-16 with
// a byte-order mark, or in the Windows program's Turkish code page, and
// written back in the same encoding (UTF-8 without the mark). It is parsed
// once for each state of the file, not at every key. A write changes one line
// and keeps every other, replaces the file atomically, keeps the previous one
// as "Vesikon.Ini.bak" and keeps the file's rights; a new file is private to
// the user. A file with a line that cannot be read (a NUL, bytes that are no
// text) is never rewritten by a read or AyarYaz: its readable keys are used,
// a missing key gets its default in memory only, and the clerk is told once
// which line is wrong (settingsFileProblem). A file that no one may write
// (mode 0444) is not replaced, whoever runs the program.

inline constexpr QStringView kSettingsStem = u"Vesikon";

// Stands for a missing key inside AyarOku; a key really holding it is
// treated as missing.
inline constexpr QStringView kMissingSentinel = u"xyz123";

// Returns the stored value of (section, key); a missing key is written with
// `defaultValue` first. A present key with an empty value stays empty. When
// the file cannot be read or written, logs why (settingsFileProblem() tells
// the clerk) and returns the default.
QString AyarOku(const QString& stem, const QString& section, const QString& key,
                const QString& defaultValue);

// Stores `newValue` under (section, key). Silent on failure; the result is
// `newValue` only when storing failed, else empty (callers ignore it).
QString AyarYaz(const QString& stem, const QString& section, const QString& key,
                const QString& newValue);

// Path of the settings file for `stem`.
QString settingsFilePath(const QString& stem = kSettingsStem.toString());

// Replaces the whole settings file with `text` (the settings window saves its
// editor this way), in the file's encoding and line ends, keeping the
// previous file as ".bak". Throws EException on failure.
void writeSettingsText(const QString& text, const QString& stem = kSettingsStem.toString());
// The settings file as text (empty when it does not exist); characters of a
// line that could not be read show as U+FFFD.
QString readSettingsText(const QString& stem = kSettingsStem.toString());

// Why the settings file cannot be read cleanly ("Vesikon.Ini dosyasının 3.
// satırı okunamadı (NUL karakteri); ..."), empty when it can. Logged as a
// warning once for each state of the file.
QString settingsFileProblem(const QString& stem = kSettingsStem.toString());
// settingsFileProblem() the first time it is asked for each state of the
// file, empty after: the window shows it in the status line once. Also the
// reason a write failed (a file no one may write), once for each state.
QString settingsProblemToAnnounce(const QString& stem = kSettingsStem.toString());

// One key of the settings file, with the default written on first read.
// Keys whose default depends on the moment (a path, the window size) have an
// empty default here and are read with an explicit one.
struct SettingKey {
    QStringView section;
    QStringView key;
    QStringView defaultValue;
};

QString AyarOku(const SettingKey& key);
QString AyarOku(const SettingKey& key, const QString& defaultValue);
QString AyarYaz(const SettingKey& key, const QString& newValue);

// True when the line of the settings file that holds `key` cannot be read (a
// NUL, bytes that are no text, a UTF-16 file without its byte-order mark),
// or the file itself cannot be read: the value is unknown, and a setting
// that names where guests or their pictures go must then not fall back to
// its default.
bool settingLineUnreadable(const SettingKey& key, const QString& stem = kSettingsStem.toString());
// The clerk's message for such a setting: which one, and what to do.
QString unreadableSettingMessage(const SettingKey& key);

// A switch is on only when its value is exactly "1".
bool isOn(const QString& value);
// A decimal integer, or `fallback` when the text does not parse.
int toIntOr(const QString& value, int fallback);

namespace keys {
// clang-format off
inline constexpr SettingKey TarihAyiraci            {u"Common", u"Tarih Ayiraci", u"."};
inline constexpr SettingKey DefaultScanner          {u"Common", u"Default Scanner", u""};
inline constexpr SettingKey OrjinalResmiGoster      {u"Common", u"Orjinal Resmi Goster", u"0"};
inline constexpr SettingKey ArchivePath             {u"Common", u"ArchivePath", u"Archive/"}; // below the program folder
inline constexpr SettingKey ArchiveDayFolders       {u"Common", u"Archive\\YYYY\\MM\\DD\\ klasorunu kullan", u"0"};
inline constexpr SettingKey DefaultResolution       {u"Scanner", u"Default Resolution", u"300"};
inline constexpr SettingKey Width                   {u"Gorunum", u"Width", u""};  // the window's width
inline constexpr SettingKey Height                  {u"Gorunum", u"Height", u""}; // the window's height
inline constexpr SettingKey DebugAktif              {u"Gorunum", u"Debug Aktif", u"0"};
inline constexpr SettingKey OrjinalResimAktif       {u"Gorunum", u"Orjinal Resim Aktif", u"0"};
inline constexpr SettingKey TararkenJpeg            {u"Tarama", u"Tararken JPEG olarak kaydet", u"0"};
inline constexpr SettingKey DosyadanSec             {u"Tarama", u"Dosyadan Sec", u"0"};
inline constexpr SettingKey ResimKlasoru            {u"Tarama", u"Son Resim Klasoru", u""}; // empty: the dialog's own choice
inline constexpr SettingKey OtomatikFormaGonder     {u"Tarama Sonrası", u"Otomatik Forma Gonder", u"0"};
inline constexpr SettingKey OnyuzIseOnceTemizle     {u"Otomatik", u"Onyuz ise Once Temizle", u"1"};
inline constexpr SettingKey UyrukDogumYerine        {u"Aktarim", u"Pasaportta Uyrugu Dogum Yerine de Yaz", u"1"};
inline constexpr SettingKey AktarilacakFormAdi      {u"Aktarim", u"Aktarilacak Form Adi", u""};
inline constexpr SettingKey AktarilacakFormClass    {u"Aktarim", u"Aktarilacak Form Class", u""};
inline constexpr SettingKey ComboSiraNoGonder       {u"Aktarim", u"Comboboxlara SiraNo Gonder", u"0"};
inline constexpr SettingKey SiraNoSonraTab          {u"Aktarim", u"SiraNodan Sonra Tab Gonder", u"0"};
inline constexpr SettingKey SiraNoSonraEnter        {u"Aktarim", u"SiraNodan Sonra Enter Gonder", u"0"};
inline constexpr SettingKey TurkceHarfDegistir      {u"Aktarim", u"ÜÇÖİŞĞ ile UCOSIG ile degistir", u"0"};
inline constexpr SettingKey DogumTarihiAyiracsiz    {u"Aktarim", u"Dogum Tarihinde . veya / gönderme", u"1"};
inline constexpr SettingKey ConnectionString        {u"Kimlik Veritabani", u"Connection String", u""}; // built-in string
inline constexpr SettingKey AyniKimlikNoUyar        {u"Kimlik Kaydet", u"Aynı KimlikNosu Varsa Uyar", u"0"};
inline constexpr SettingKey OtomatikYedekleme       {u"Yedekleme", u"Acılısta Otomatik Yedekleme Atif", u"1"};
inline constexpr SettingKey OtomatikYedeklemeDizini {u"Yedekleme", u"Otomatik Yedekleme Dizini", u""}; // home + "/Yedek/"
inline constexpr SettingKey SaklamaSuresi           {u"KVKK", u"Saklama Suresi (Gun)", u"0"}; // days; 0 keeps everything
inline constexpr SettingKey OtelConnectionStr       {u"Kavanta Otel", u"ConnectionStr", u""};
inline constexpr SettingKey MadiDegistir            {u"Rezervasyon", u"Profilleri açtıktan sonra rezervasyondaki MADI alanını değiştir", u"1"};
inline constexpr SettingKey MadiSoyadAd             {u"Rezervasyon", u"MADI Soyad Ad Seklinde Olussun", u"1"};
inline constexpr SettingKey OcrEnginePath           {u"Sistem", u"FREngine.DLL Path", u""}; // OcrEngineLibraryPath()
inline constexpr SettingKey VeritabaniGuncellemeleri{u"Reserved", u"Veritabani Guncellemeleri Yapildi 2", u"0"};
// clang-format on

// Translation sections: key = the value read, value = the text to send.
inline constexpr QStringView UyrukCeviri = u"EDIT_PASS_UYRUK Aktariminda Degistir";
inline constexpr QStringView BelgeTipiCeviri = u"EDIT_BELGETIPI Aktariminda Degistir";
inline constexpr QStringView CinsiyetCeviri = u"EDIT_PASS_CINSIYET Aktariminda Degistir";
} // namespace keys

} // namespace vesikon
