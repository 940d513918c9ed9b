// SPDX-License-Identifier: Apache-2.0
#include "SettingsWindow.h"

#include "Application.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/Settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <map>
#include <vector>

namespace vesikon {
namespace {

// One line of the settings text split into its parts.
struct IniLine {
    bool isSection = false;
    bool isKey = false;
    QString name; // section or key
    qsizetype valueStart = 0;
};

IniLine parseLine(const QString& line)
{
    IniLine parsed;
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            parsed.isSection = true;
            parsed.name = trimmed.mid(1, close - 1).trimmed();
        }
        return parsed;
    }
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
        return parsed;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return parsed;
    parsed.isKey = true;
    parsed.name = line.left(eq).trimmed();
    parsed.valueStart = eq + 1;
    return parsed;
}

bool isPasswordName(QStringView name)
{
    const QString n = name.trimmed().toString();
    return n.compare(u"password", Qt::CaseInsensitive) == 0 ||
           n.compare(u"pwd", Qt::CaseInsensitive) == 0 ||
           n.compare(u"jet oledb:database password", Qt::CaseInsensitive) == 0;
}

// Where the password values of a connection string stand in `line` (from
// `start` on): start and length of each value as written, quotes included.
// Parts are separated by ';' outside quotes ("...", '...') and braces {...}.
std::vector<std::pair<qsizetype, qsizetype>> passwordSpans(const QString& line, qsizetype start)
{
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    qsizetype i = start;
    const qsizetype n = line.size();
    while (i < n) {
        // The name runs to '=' (or the part ends first).
        const qsizetype nameStart = i;
        while (i < n && line[i] != u'=' && line[i] != u';')
            ++i;
        if (i >= n || line[i] == u';') {
            ++i;
            continue;
        }
        const QStringView name = QStringView(line).mid(nameStart, i - nameStart);
        ++i; // '='
        while (i < n && line[i].isSpace())
            ++i;
        const qsizetype valueStart = i;
        if (i < n && (line[i] == u'"' || line[i] == u'\'' || line[i] == u'{')) {
            const QChar close = line[i] == u'{' ? QChar(u'}') : line[i];
            ++i;
            while (i < n) {
                if (line[i] == close) {
                    if (i + 1 < n && line[i + 1] == close) { // doubled: a literal
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        }
        while (i < n && line[i] != u';')
            ++i;
        qsizetype valueEnd = i;
        while (valueEnd > valueStart && line[valueEnd - 1].isSpace())
            --valueEnd;
        if (isPasswordName(name) && valueEnd > valueStart)
            spans.emplace_back(valueStart, valueEnd - valueStart);
        ++i; // ';'
    }
    return spans;
}

using LineKey = std::pair<QString, QString>; // folded section, folded key

QString fold(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

QString maskPasswords(const QString& settingsText)
{
    QStringList lines = settingsText.split(u'\n');
    for (QString& line : lines) {
        const IniLine parsed = parseLine(line);
        if (!parsed.isKey)
            continue;
        const auto spans = passwordSpans(line, parsed.valueStart);
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            line.replace(it->first, it->second, kPasswordMask.toString());
    }
    return lines.join(u'\n');
}

QString unmaskPasswords(const QString& edited, const QString& original)
{
    // The passwords of the original text by section and key, in order.
    std::map<LineKey, QStringList> bySectionAndKey;
    std::map<QString, QStringList> byKey;
    QString section;
    for (const QString& line : original.split(u'\n')) {
        const IniLine parsed = parseLine(line);
        if (parsed.isSection) {
            section = fold(parsed.name);
            continue;
        }
        if (!parsed.isKey)
            continue;
        QStringList passwords;
        for (const auto& [start, length] : passwordSpans(line, parsed.valueStart))
            passwords << line.mid(start, length);
        if (passwords.isEmpty())
            continue;
        bySectionAndKey.emplace(LineKey{section, fold(parsed.name)}, passwords);
        byKey.emplace(fold(parsed.name), passwords);
    }

    QStringList lines = edited.split(u'\n');
    section.clear();
    for (QString& line : lines) {
        const IniLine parsed = parseLine(line);
        if (parsed.isSection) {
            section = fold(parsed.name);
            continue;
        }
        if (!parsed.isKey)
            continue;
        const QStringList* passwords = nullptr;
        if (auto it = bySectionAndKey.find({section, fold(parsed.name)});
            it != bySectionAndKey.end())
            passwords = &it->second;
        else if (auto k = byKey.find(fold(parsed.name)); k != byKey.end())
            passwords = &k->second;
        if (!passwords)
            continue;
        const auto spans = passwordSpans(line, parsed.valueStart);
        for (qsizetype i = qsizetype(spans.size()) - 1; i >= 0; --i) {
            const auto [start, length] = spans[size_t(i)];
            if (QStringView(line).mid(start, length) == kPasswordMask && i < passwords->size())
                line.replace(start, length, passwords->at(i));
        }
    }
    return lines.join(u'\n');
}

SettingsWindow::SettingsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFImageAyar"));
    setWindowTitle(QStringLiteral("Ayarlar"));

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Tarayıcı Seç"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setFixedHeight(89);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Açılışta Otomatik Seçilecek Tarayıcı "), group));
    scanners_ = new QComboBox(group);
    scanners_->setObjectName(QStringLiteral("CB_TARAYICISEC"));
    scanners_->setEditable(false);
    scanners_->setMinimumWidth(260);
    row->addWidget(scanners_, 1);
    auto* refresh = new QPushButton(QStringLiteral("Tarayıcı Listesini Yenile"), group);
    refresh->setObjectName(QStringLiteral("BUTTON_TARAYICI_YENILE"));
    row->addWidget(refresh);
    auto* save = new QPushButton(QStringLiteral("Ayarları ve Tarayıcıyı Kaydet"), group);
    save->setObjectName(QStringLiteral("BTN_TARAYICI_OCR_KAYDET"));
    row->addWidget(save);
    auto* quit = new QPushButton(QStringLiteral("Kaydetmeden Çık"), group);
    quit->setObjectName(QStringLiteral("BTN_KAYDETMEDEN_CIK"));
    row->addWidget(quit);
    layout->addWidget(group);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("MEMO_CONFIG"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Courier"), mono.family()});
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    text_->setFont(mono);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(text_, 1);

    // The buttons are default-less: Enter in the editor is a new line.
    for (QPushButton* b : {refresh, save, quit})
        b->setAutoDefault(false);
    connect(refresh, &QPushButton::clicked, this, &SettingsWindow::refreshScanners);
    connect(save, &QPushButton::clicked, this, &SettingsWindow::saveAndClose);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    resize(932, 526);
}

void SettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (loaded_)
        return;
    loaded_ = true;
    loadText();
    refreshScanners();
}

void SettingsWindow::loadText()
{
    shownFrom_ = readSettingsText();
    text_->setPlainText(maskPasswords(shownFrom_));
}

void SettingsWindow::refreshScanners()
{
    scanners_->clear();
    try {
        // Network scanners can take seconds to answer: keep painting.
        const QStringList names = scanner().sourceNames([] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::ExcludeSocketNotifiers);
        });
        if (names.isEmpty())
            HataVer(kNoScannerFound.toString());
        scanners_->addItems(names);
        // The first entry equal to the chosen scanner, else none.
        scanners_->setCurrentIndex(names.indexOf(AyarOku(keys::DefaultScanner)));
    } catch (...) {
        showCurrentException();
    }
}

void SettingsWindow::saveAndClose()
{
    try {
        writeSettingsText(unmaskPasswords(text_->toPlainText(), shownFrom_));
        // After the text, so that the list's choice wins over an edited line.
        AyarYaz(keys::DefaultScanner,
                scanners_->currentIndex() >= 0 ? scanners_->currentText() : QString());
        loadText();
    } catch (...) {
        showCurrentException();
        return;
    }
    saved_ = true;
    emit settingsSaved();
    accept();
    ShowMessage(QStringLiteral("Tarayıcı ve OCR Ayarlarınız Kaydedildi"));
}

bool openSettingsWindow(QWidget* parent)
{
    SettingsWindow window(parent);
    window.exec();
    return window.saved();
}

} // namespace vesikon
