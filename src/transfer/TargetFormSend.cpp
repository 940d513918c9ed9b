// SPDX-License-Identifier: Apache-2.0
#include "TargetFormSend.h"

#include "DesktopThread.h"

#include <QSet>

namespace vesikon {
namespace {

// Section "Vesikon"'s keys of the send, as the settings file spells them.
constexpr QStringView kAktarim = u"Aktarim";
constexpr QStringView kDateKey = u"Dogum Tarihinde . veya / gönderme";
constexpr QStringView kNationalitySection = u"EDIT_PASS_UYRUK Aktariminda Degistir";

struct FoundTarget {
    OtherWindow window;
    QString name; // "title:class", or the class alone when found by it
};

std::optional<FoundTarget> findTarget(DesktopThread& desktop, const QString& title,
                                      const QString& windowClass)
{
    if (title.isEmpty() && windowClass.isEmpty())
        return std::nullopt;
    return desktop.run([&](OtherWindows& windows) -> std::optional<FoundTarget> {
        if (auto w = windows.findWindow(title, windowClass))
            return FoundTarget{*w, title + u':' + windowClass};
        if (!windowClass.isEmpty()) {
            if (auto w = windows.findWindow(QString(), windowClass))
                return FoundTarget{*w, windowClass};
        }
        return std::nullopt;
    });
}

// The paths of the rows that lead to a control of the window.
QSet<QString> reachablePaths(DesktopThread& desktop, const OtherWindow& window,
                             const TargetFormRows& rows)
{
    QSet<QString> paths;
    for (const TargetFormRow& row : rows) {
        const QString path = targetPath(row.target);
        if (row.separator && !path.isEmpty())
            paths.insert(path);
    }
    return desktop.run([&](OtherWindows& windows) {
        QSet<QString> found;
        std::unique_ptr<OtherControl> root = windows.rootOf(window);
        if (!root)
            throw OtherProgramError(
                OtherProgramError::Kind::Unavailable,
                QStringLiteral("\"%1\" penceresinin denetimlerine ulaşılamıyor ; program "
                               "erişilebilirlik desteğiyle açılmalıdır")
                    .arg(window.title));
        for (const QString& path : paths) {
            if (YoldanPencereBul(*root, path))
                found.insert(path);
        }
        return found;
    });
}

// A field's name for the clerk: its label, or for the fields shown without
// one what they hold.
QString fieldTitle(Field field, const QString& key)
{
    if (field == Field::EDIT_PASS_EXPIRE)
        return QStringLiteral("Geçerlilik Tarihi");
    const QString label = fieldInfo(field).label.toString().trimmed();
    return label.size() > 1 ? label : key;
}

QString labelsOf(const TargetFormRows& rows, const std::vector<int>& rowIndexes)
{
    QStringList labels;
    for (const int i : rowIndexes) {
        const std::optional<Field> field =
            fieldByName(QStringLiteral("EDIT_") + rows[size_t(i)].key);
        if (field)
            labels << fieldTitle(*field, rows[size_t(i)].key);
    }
    labels.removeDuplicates();
    return labels.join(QStringLiteral(", "));
}

} // namespace

QString StoredSendLookups::lookUp(const QString& section, const QString& key,
                                  const QString& fallback)
{
    if (std::optional<QString> value = stored_.value(section, key))
        return *value;
    const SettingDefault entry{section, key, fallback};
    if (std::find(firstMet_.begin(), firstMet_.end(), entry) == firstMet_.end())
        firstMet_.push_back(entry);
    return fallback;
}

bool StoredSendLookups::dateWithoutSeparators()
{
    return lookUp(kAktarim.toString(), kDateKey.toString(), QStringLiteral("1")) == u"1";
}

QString StoredSendLookups::translation(Field field, const QString& value)
{
    return lookUp(fieldInfo(field).name.toString() + QStringLiteral(" Aktariminda Degistir"), value,
                  value);
}

QString StoredSendLookups::itemPosition(Field field, const QString& value)
{
    return lookUp(fieldInfo(field).name.toString(), value + QStringLiteral(" SiraNosu"),
                  QStringLiteral("-1"));
}

QString StoredSendLookups::nationality(const QString& value)
{
    return lookUp(kNationalitySection.toString(), value, value);
}

QString targetClosedStatus(const QString& title, const QString& windowClass)
{
    const QString name = title.isEmpty() ? windowClass : title;
    return QStringLiteral("Aktarılamadı ; gönderilecek form (\"%1\") açık değil. Formun "
                          "bulunduğu programı açıp formu ekrana getirdikten sonra tekrar "
                          "Aktar'a basınız.")
        .arg(name);
}

SendResult sendReading(const ReadingValues& values, const TargetFormRows& rows,
                       const SendOptions& options, DesktopThread& desktop,
                       const TypingBounds& bounds)
{
    SendResult result;
    result.memory = options.previous;
    const bool defined = !options.title.isEmpty() || !options.windowClass.isEmpty();
    const bool hotel = !options.hotelConnection.isEmpty();

    std::optional<FoundTarget> target;
    try {
        target = findTarget(desktop, options.title, options.windowClass);
    } catch (const OtherProgramError& e) {
        // No desktop to look on: the hotel window still serves.
        if (!hotel) {
            result.status = QStringLiteral("Aktarılamadı ; ") + e.message();
            return result;
        }
    }
    if (!target && !hotel) {
        result.status = defined ? targetClosedStatus(options.title, options.windowClass)
                                : kNotDefinedStatus.toString();
        return result;
    }

    StoredSendLookups lookups(options.stored);
    ReadingValues sent = values;
    result.birthplace = birthplaceFromNationality(
        values, options.nationalityIntoBirthplace,
        [&](const QString& nationality) { return lookups.nationality(nationality); });
    if (result.birthplace)
        sent[size_t(fieldIndex(Field::EDIT_DOGUMYERI))] = *result.birthplace;

    if (!target) {
        result.outcome = SendResult::Outcome::OpenHotelWindow;
        result.firstMet = lookups.firstMet();
        return result;
    }

    try {
        const QSet<QString> reachable = reachablePaths(desktop, target->window, rows);
        // The same window of the same program; its title may have changed.
        const bool sameWindow = options.previous.window.id != 0 &&
                                options.previous.window.id == target->window.id &&
                                options.previous.window.pid == target->window.pid;
        const std::vector<SendStep> steps = planSend(
            rows, sent, options.switches, lookups,
            [&](const QString& path) { return reachable.contains(path); },
            sameWindow ? options.previous.texts : TypedTexts());
        result.firstMet = lookups.firstMet();
        // Whatever happens from here, the old texts no longer describe the
        // window: a failed send remembers nothing.
        result.memory = {};
        const TypingReport report = desktop.run([&](OtherWindows& windows) {
            return typeIntoWindow(windows, target->window, steps, bounds);
        });
        result.unconfirmedRows = report.unconfirmedRows;
        result.clearedRows = report.clearedRows;
        result.memory = {target->window, report.typed};
        result.status = sentStatus(sent, target->name);
        if (!report.clearedRows.empty()) {
            result.status.chop(1); // "gönderildi; boş bırakılan: …"
            result.status +=
                QStringLiteral("; boş bırakılan: ") + labelsOf(rows, report.clearedRows);
        }
        if (!report.unconfirmedRows.empty())
            result.status += QStringLiteral(" ; hedefte doğrulanamayan alanlar: ") +
                             labelsOf(rows, report.unconfirmedRows);
        result.outcome = SendResult::Outcome::Sent;
    } catch (const OtherProgramError& e) {
        result.firstMet = lookups.firstMet();
        result.status = QStringLiteral("Aktarılamadı ; %1 : %2").arg(target->name, e.message());
    }
    return result;
}

} // namespace vesikon
