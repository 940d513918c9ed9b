// SPDX-License-Identifier: Apache-2.0
#include "CardVocabulary.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcVocabulary, "vesikon.recognize.vocabulary")

namespace vesikon {
namespace {

constexpr QStringView kMarked = u"İŞĞÜÖÇ";
constexpr QStringView kBare = u"ISGUOC";

// Reasons as the listing names them.
constexpr QStringView kNameListReason = u"ad listesi";
constexpr QStringView kPlaceListReason = u"il/ilçe listesi";
constexpr QStringView kBloodGroupReason = u"kan grupları";
constexpr QStringView kQuarterListReason = u"mahalle/köy listesi";

// The letter words of a text in capitals; everything else separates them.
QStringList letterWords(QStringView text)
{
    QStringList words;
    QString current;
    for (QChar c : turkishUpper(text)) {
        if (c.isLetter()) {
            current += c;
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

// The known word that `word` stands for: itself when known, else the one
// known word its marks, put back, make; none when it is unknown or could be
// more than one. A bar the OCR read among capitals is the letter I (or İ).
std::optional<QString> knownAs(const QString& word, const WordList& list)
{
    const QString letters = QString(word).replace(u'|', u'I');
    if (list.contains(letters))
        return letters;
    const QStringList restored = list.withMarksRestored(letters);
    if (restored.size() == 1)
        return restored.front();
    return std::nullopt;
}

// The most pieces of one word the template or the OCR may have cut apart
// ("| S IKLI" for IŞIKLI).
constexpr qsizetype kMaxPieces = 4;

// The known word that `count` pieces from `first` on make when joined, none
// of them known alone.
std::optional<QString> joinedPieces(const QStringList& words, qsizetype first, qsizetype count,
                                    const WordList& list)
{
    QString joined;
    for (qsizetype k = first; k < first + count; ++k) {
        // A known piece is taken for a word of its own ("BOSNA HERSEK").
        if (knownAs(words[k], list))
            return std::nullopt;
        joined += words[k];
    }
    return knownAs(joined, list);
}

// The words of `read` put right by `list`, pieces of a split word joined
// again. Words that are not plain letters are left alone.
CorrectedValue restoreWords(QStringView read, const WordList& list, QStringView reason)
{
    CorrectedValue out{read.toString(), false, {}};
    const QStringList words = turkishUpper(read).simplified().split(u' ', Qt::SkipEmptyParts);
    QStringList result;
    for (qsizetype i = 0; i < words.size(); ++i) {
        qsizetype count = std::min(kMaxPieces, words.size() - i);
        std::optional<QString> joined;
        for (; count >= 2 && !joined; --count)
            joined = joinedPieces(words, i, count, list);
        if (joined) {
            result.append(*joined);
            i += count; // the loop's decrement left count one short
            continue;
        }
        result.append(knownAs(words[i], list).value_or(words[i]));
    }
    if (result != words) {
        const QString text = result.join(u' ');
        out = {text, false, correctionNote(read, text, reason)};
    }
    return out;
}

// The province of `words` (one word, or two read apart), and the index of
// the word after it.
std::optional<std::pair<const Province*, qsizetype>> findProvince(const QStringList& words,
                                                                  const PlaceList& places)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i + 1 < words.size())
            if (const auto name = knownAs(words[i] + words[i + 1], places.provinceNames()))
                return std::pair{places.province(*name), i + 2};
        if (const auto name = knownAs(words[i], places.provinceNames()))
            return std::pair{places.province(*name), i + 1};
    }
    return std::nullopt;
}

// A district among `words` from `from` on: of `province` when it is known,
// else any district whose name is one place's alone.
std::optional<QString> findDistrict(const QStringList& words, qsizetype from,
                                    const Province* province, const PlaceList& places)
{
    const WordList own = province ? WordList(province->districts) : WordList();
    const WordList& list = province ? own : places.districtNames();
    for (qsizetype i = from; i < words.size(); ++i) {
        if (i + 1 < words.size())
            if (const auto name = knownAs(words[i] + words[i + 1], list))
                return name;
        if (const auto name = knownAs(words[i], list))
            return name;
    }
    return std::nullopt;
}

// Edits (a letter put in, left out or changed) between two words, their
// Turkish marks set aside: the OCR losing a mark costs nothing here.
qsizetype editDistance(const QString& a, const QString& b)
{
    const QString x = withoutTurkishMarks(a);
    const QString y = withoutTurkishMarks(b);
    std::vector<qsizetype> previous(size_t(y.size() + 1));
    std::vector<qsizetype> current(previous.size());
    for (qsizetype j = 0; j <= y.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= x.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const qsizetype change = previous[size_t(j - 1)] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[size_t(j)] =
                std::min({change, previous[size_t(j)] + 1, current[size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return previous[size_t(y.size())];
}

// The edits a read name may be from the name it stands for: none below four
// letters, one up to seven, two from eight on.
qsizetype editsAllowed(qsizetype letters)
{
    return letters >= 8 ? 2 : letters >= 4 ? 1 : 0;
}

// The one name of `names` that `read` (its letters run together) is close
// to. None when no name or more than one is that close.
std::optional<QString> closeName(const QString& read, const QStringList& names)
{
    if (read.isEmpty())
        return std::nullopt;
    std::optional<QString> found;
    for (const QString& name : names) {
        const qsizetype allowed = editsAllowed(std::min(read.size(), name.size()));
        if (editDistance(read, name) > allowed)
            continue;
        if (found)
            return std::nullopt;
        found = name;
    }
    return found;
}

CorrectedValue settled(QStringView read, const QString& text, QStringView reason)
{
    if (text == read)
        return {text, false, {}};
    return {text, false, correctionNote(read, text, reason)};
}

QStringList resourceLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcVocabulary) << "cannot read" << path;
        return {};
    }
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            lines.append(trimmed);
    }
    return lines;
}

} // namespace

QString turkishUpper(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'i')
            out += u'İ';
        else if (c == u'ı')
            out += u'I';
        else
            out += c.toUpper();
    }
    return out;
}

QString withoutTurkishMarks(QStringView word)
{
    QString out = word.toString();
    for (QChar& c : out) {
        const qsizetype k = kMarked.indexOf(c);
        if (k >= 0)
            c = kBare[k];
    }
    return out;
}

WordList::WordList(const QStringList& words)
{
    for (const QString& w : words) {
        if (words_.contains(w))
            continue;
        words_.insert(w);
        byBareForm_[withoutTurkishMarks(w)].append(w);
    }
}

QStringList WordList::withMarksRestored(QStringView read) const
{
    const QString word = read.toString();
    const auto it = byBareForm_.constFind(withoutTurkishMarks(word));
    if (it == byBareForm_.constEnd())
        return {};
    QStringList out;
    for (const QString& candidate : *it) {
        if (candidate == word)
            continue;
        // Only marks put back: a letter read with its mark keeps it.
        bool fits = true;
        for (qsizetype i = 0; i < word.size() && fits; ++i)
            fits = word[i] == candidate[i] || word[i] == withoutTurkishMarks(candidate.mid(i, 1))[0];
        if (fits)
            out.append(candidate);
    }
    return out;
}

PlaceList::PlaceList(std::vector<Province> provinces) : provinces_(std::move(provinces))
{
    QStringList provinceNames, districtNames;
    for (const Province& p : provinces_) {
        provinceNames.append(p.name);
        districtNames.append(p.districts);
    }
    provinceNames_ = WordList(provinceNames);
    districtNames_ = WordList(districtNames);
}

const Province* PlaceList::province(QStringView name) const
{
    for (const Province& p : provinces_)
        if (p.name == name)
            return &p;
    return nullptr;
}

const WordList& programNameList()
{
    static const WordList list(resourceLines(QStringLiteral(":/recognize/turkish-names.txt")));
    return list;
}

const WordList& programQuarterList()
{
    static const WordList list(resourceLines(QStringLiteral(":/recognize/turkish-quarters.txt")));
    return list;
}

const PlaceList& programPlaceList()
{
    static const PlaceList list = [] {
        std::vector<Province> provinces;
        for (const QString& line : resourceLines(QStringLiteral(":/recognize/turkish-places.txt"))) {
            const qsizetype colon = line.indexOf(u':');
            if (colon <= 0)
                continue;
            Province p{line.left(colon).trimmed(), {}};
            for (const QString& d : line.mid(colon + 1).split(u',', Qt::SkipEmptyParts))
                p.districts.append(d.trimmed());
            provinces.push_back(std::move(p));
        }
        return PlaceList(std::move(provinces));
    }();
    return list;
}

void loadCardVocabulary()
{
    programNameList();
    programQuarterList();
    programPlaceList();
}

QString correctionNote(QStringView from, QStringView to, QStringView reason)
{
    return QStringLiteral("%1 → %2 (%3)").arg(from, to, reason);
}

QString fieldNote(Field field, const QString& note)
{
    return QStringLiteral("%1: %2").arg(fieldInfo(field).label.trimmed(), note);
}

CorrectedValue RestoreName(QStringView read, const WordList& names)
{
    return restoreWords(read, names, kNameListReason);
}

CorrectedValue BloodGroup(QStringView read)
{
    if (read.trimmed().isEmpty())
        return {read.toString(), false, {}};
    QString s;
    for (QChar c : turkishUpper(read)) {
        if (c == u'*')
            s += u'+';
        else if (c == u'–' || c == u'—')
            s += u'-';
        else if (c.isLetterOrNumber() || c == u'+' || c == u'-')
            s += c;
    }
    static const QRegularExpression shape(QStringLiteral("^(0|O|AB|A|B)RH([+-])$"));
    const QRegularExpressionMatch m = shape.match(s);
    if (!m.hasMatch())
        return {read.toString(), true, {}};
    QString group = m.captured(1);
    if (group == u"O")
        group = QStringLiteral("0");
    return settled(read, group + QStringLiteral(" RH") + m.captured(2), kBloodGroupReason);
}

PlaceFields SplitProvinceAndDistrict(QStringView province, QStringView district,
                                     const PlaceList& places)
{
    PlaceFields out{{province.toString(), false, {}}, {district.toString(), false, {}}};
    const QStringList provinceWords = letterWords(province);
    const QStringList districtWords = letterWords(district);

    const Province* found = nullptr;
    qsizetype afterProvince = provinceWords.size();
    if (const auto p = findProvince(provinceWords, places)) {
        found = p->first;
        afterProvince = p->second;
    } else if (const auto q = findProvince(districtWords, places)) {
        found = q->first;
    } else {
        QStringList names;
        for (const Province& p : places.provinces())
            names.append(p.name);
        if (const auto close = closeName(provinceWords.join(QString()), names))
            found = places.province(*close);
    }
    if (found)
        out.province = settled(province, found->name, kPlaceListReason);

    // The district field may begin with the province of the whole line.
    qsizetype from = 0;
    if (found) {
        const auto p = findProvince(districtWords, places);
        if (p && p->first == found && p->second < districtWords.size())
            from = p->second;
    }
    std::optional<QString> name = findDistrict(districtWords, from, found, places);
    if (!name && found)
        name = findDistrict(provinceWords, afterProvince, found, places);
    // A district misread by a letter or two is its province's district that
    // it is close to, when only one is; one that is no district of the
    // province even then is kept as read, marked.
    if (!name && found && from < districtWords.size()) {
        name = closeName(districtWords.mid(from).join(QString()), found->districts);
        if (!name)
            out.district.marked = true;
    }
    if (name)
        out.district = settled(district, *name, kPlaceListReason);
    return out;
}

CorrectedValue RestorePlaceName(QStringView read, const PlaceList& places)
{
    static const auto combined = [](const PlaceList& p) {
        QStringList all;
        for (const Province& province : p.provinces()) {
            all.append(province.name);
            all.append(province.districts);
        }
        return WordList(all);
    };
    if (&places == &programPlaceList()) {
        static const WordList programPlaces = combined(places);
        return restoreWords(read, programPlaces, kPlaceListReason);
    }
    return restoreWords(read, combined(places), kPlaceListReason);
}

CorrectedValue RestoreQuarterName(QStringView read, const WordList& quarters)
{
    return restoreWords(read, quarters, kQuarterListReason);
}

} // namespace vesikon
