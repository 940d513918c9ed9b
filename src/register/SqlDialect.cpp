// SPDX-License-Identifier: Apache-2.0
#include "SqlDialect.h"

#include "app/Errors.h"

#include <QList>
#include <QRegularExpression>

namespace vesikon {
namespace {

struct Token {
    enum Kind { Word, Number, String, Bracket, Quoted, Punct, Space } kind;
    QString text;
};

QList<Token> tokenize(QStringView sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            tokens.append({Token::Space, sql.mid(start, i - start).toString()});
        } else if (c == u'\'') {
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.append({Token::String, sql.mid(start, i - start).toString()});
        } else if (c == u'[') {
            while (i < n && sql[i] != u']')
                ++i;
            i = qMin(i + 1, n);
            tokens.append({Token::Bracket, sql.mid(start, i - start).toString()});
        } else if (c == u'"') {
            ++i;
            while (i < n && sql[i] != u'"')
                ++i;
            i = qMin(i + 1, n);
            tokens.append({Token::Quoted, sql.mid(start, i - start).toString()});
        } else if (c.isLetter() || c == u'_' || c == u'@' || c == u'#') {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'@' ||
                             sql[i] == u'#' || sql[i] == u'$'))
                ++i;
            tokens.append({Token::Word, sql.mid(start, i - start).toString()});
        } else if (c.isDigit()) {
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            tokens.append({Token::Number, sql.mid(start, i - start).toString()});
        } else {
            ++i;
            tokens.append({Token::Punct, QString(c)});
        }
    }
    return tokens;
}

bool isWord(const Token& t, QStringView word)
{
    return t.kind == Token::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token& t, char16_t c)
{
    return t.kind == Token::Punct && t.text.size() == 1 && t.text[0] == QChar(c);
}

// Index of the next token that is not a blank, or tokens.size().
qsizetype nextSolid(const QList<Token>& tokens, qsizetype i)
{
    while (i < tokens.size() && tokens[i].kind == Token::Space)
        ++i;
    return i;
}

// Index of the previous token that is not a blank, or -1.
qsizetype prevSolid(const QList<Token>& tokens, qsizetype i)
{
    --i;
    while (i >= 0 && tokens[i].kind == Token::Space)
        --i;
    return i;
}

QString join(const QList<Token>& tokens, qsizetype from, qsizetype to)
{
    QString out;
    for (qsizetype i = from; i < to; ++i)
        out += tokens[i].text;
    return out;
}

// A column type as it stands after ADD or ALTER COLUMN: a word, optionally
// followed by "(n)" or "(n, m)"; returns the index after it.
qsizetype typeEnd(const QList<Token>& tokens, qsizetype i)
{
    if (i >= tokens.size() || tokens[i].kind != Token::Word)
        return i;
    qsizetype end = i + 1;
    // Two-word types: DOUBLE PRECISION.
    qsizetype j = nextSolid(tokens, end);
    if (isWord(tokens[i], u"DOUBLE") && j < tokens.size() && isWord(tokens[j], u"PRECISION"))
        end = j + 1;
    j = nextSolid(tokens, end);
    if (j < tokens.size() && isPunct(tokens[j], u'(')) {
        qsizetype k = j + 1;
        while (k < tokens.size() && !isPunct(tokens[k], u')'))
            ++k;
        if (k < tokens.size())
            end = k + 1;
    }
    return end;
}

QString renderBracket(const QString& bracket, DatabaseKind kind)
{
    const QString name = bracket.mid(1, bracket.size() - (bracket.endsWith(u']') ? 2 : 1));
    if (kind == DatabaseKind::PostgreSQL)
        return u'"' + name.toLower().replace(u'"', QStringLiteral("\"\"")) + u'"';
    return bracket;
}

// Rewrites the token list from `from` to `to` (exclusive).
QString rewrite(const QList<Token>& tokens, qsizetype from, qsizetype to, DatabaseKind kind);

// ISNULL(...) starting at the word; returns the rewritten text and sets
// `next` past the closing parenthesis. Returns a null string when the
// parentheses do not close.
QString rewriteIsNull(const QList<Token>& tokens, qsizetype word, qsizetype to, DatabaseKind kind,
                      qsizetype* next)
{
    const qsizetype open = nextSolid(tokens, word + 1);
    int depth = 0;
    QList<qsizetype> commas;
    qsizetype close = -1;
    for (qsizetype k = open; k < to; ++k) {
        if (isPunct(tokens[k], u'('))
            ++depth;
        else if (isPunct(tokens[k], u')')) {
            if (--depth == 0) {
                close = k;
                break;
            }
        } else if (depth == 1 && isPunct(tokens[k], u','))
            commas.append(k);
    }
    if (close < 0)
        return {};
    *next = close + 1;
    if (commas.isEmpty())
        return QStringLiteral("(") + rewrite(tokens, open + 1, close, kind).trimmed() +
               QStringLiteral(" IS NULL)");
    QString args;
    qsizetype argStart = open + 1;
    commas.append(close);
    for (qsizetype c : commas) {
        if (!args.isEmpty())
            args += u',';
        args += rewrite(tokens, argStart, c, kind);
        argStart = c + 1;
    }
    return QStringLiteral("COALESCE(") + args + u')';
}

QString rewrite(const QList<Token>& tokens, qsizetype from, qsizetype to, DatabaseKind kind)
{
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
        case Token::Bracket:
            out += renderBracket(t.text, kind);
            continue;
        case Token::Word: {
            if (isWord(t, u"ISNULL")) {
                const qsizetype open = nextSolid(tokens, i + 1);
                if (open < to && isPunct(tokens[open], u'(')) {
                    qsizetype next = 0;
                    const QString replaced = rewriteIsNull(tokens, i, to, kind, &next);
                    if (!replaced.isNull()) {
                        out += replaced;
                        i = next - 1;
                        continue;
                    }
                }
            }
            if (isWord(t, u"TRUE") || isWord(t, u"FALSE")) {
                out += isWord(t, u"TRUE") ? u'1' : u'0';
                continue;
            }
            if (isWord(t, u"GETDATE")) {
                const qsizetype open = nextSolid(tokens, i + 1);
                const qsizetype close = nextSolid(tokens, open + 1);
                if (close < to && isPunct(tokens[open], u'(') && isPunct(tokens[close], u')')) {
                    out += kind == DatabaseKind::PostgreSQL
                               ? QStringLiteral("LOCALTIMESTAMP")
                               : QStringLiteral("datetime('now','localtime')");
                    i = close;
                    continue;
                }
            }
            // Column types after ADD <column> and ALTER COLUMN <column>.
            if (isWord(t, u"ADD") || isWord(t, u"COLUMN")) {
                qsizetype col = nextSolid(tokens, i + 1);
                if (isWord(t, u"ADD") && col < to && isWord(tokens[col], u"COLUMN")) {
                    out += join(tokens, i, col + 1);
                    i = col;
                    col = nextSolid(tokens, col + 1);
                }
                const qsizetype type = nextSolid(tokens, col + 1);
                if (col < to &&
                    (tokens[col].kind == Token::Word || tokens[col].kind == Token::Bracket) &&
                    type < to && tokens[type].kind == Token::Word) {
                    const qsizetype end = qMin(typeEnd(tokens, type), to);
                    out += join(tokens, i, col) + (tokens[col].kind == Token::Bracket
                                                       ? renderBracket(tokens[col].text, kind)
                                                       : tokens[col].text);
                    out += join(tokens, col + 1, type);
                    const qsizetype before = prevSolid(tokens, i);
                    const bool alter =
                        isWord(t, u"COLUMN") && before >= 0 && isWord(tokens[before], u"ALTER");
                    if (alter && kind == DatabaseKind::PostgreSQL)
                        out += QStringLiteral("TYPE ");
                    out += adaptColumnType(join(tokens, type, end), kind);
                    i = end - 1;
                    continue;
                }
            }
            out += t.text;
            continue;
        }
        default:
            out += t.text;
        }
    }
    return out;
}

} // namespace

QString adaptColumnType(QStringView type, DatabaseKind kind)
{
    if (kind == DatabaseKind::SqlServer)
        return type.toString();
    static const QRegularExpression sized(QStringLiteral(R"(^\s*(\w+)\s*\(\s*(\d+)\s*\)\s*$)"));
    QString simplified = type.toString().simplified();
    QString name = simplified.toUpper();
    QString size;
    if (const auto m = sized.match(simplified); m.hasMatch()) {
        name = m.captured(1).toUpper();
        size = m.captured(2);
    }
    const bool pg = kind == DatabaseKind::PostgreSQL;
    if (name == u"TEXT" || name == u"NVARCHAR" || name == u"VARCHAR" || name == u"CHAR" ||
        name == u"NCHAR") {
        if (size.isEmpty())
            return QStringLiteral("TEXT");
        return QStringLiteral("VARCHAR(%1)").arg(size);
    }
    if (name == u"NTEXT" || name == u"MEMO" || name == u"LONGTEXT")
        return QStringLiteral("TEXT");
    if (name == u"IMAGE" || name == u"LONGBINARY" || name == u"OLEOBJECT" || name == u"VARBINARY")
        return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    if (name == u"COUNTER" || name == u"AUTOINCREMENT" || name == u"IDENTITY") {
        if (pg)
            return QStringLiteral("SERIAL");
        throw EException(QStringLiteral(
            "Otomatik numaralı alan sonradan eklenemez; kimlik veritabanını yeniden oluşturunuz."));
    }
    if (name == u"DATETIME" || name == u"DATE" || name == u"SMALLDATETIME")
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
    if (name == u"BIT" || name == u"YESNO" || name == u"LOGICAL" || name == u"BOOLEAN")
        return QStringLiteral("SMALLINT");
    if (name == u"FLOAT" || name == u"DOUBLE" || name == u"REAL" || name == u"DOUBLE PRECISION")
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    if (name == u"INT" || name == u"INTEGER" || name == u"LONG")
        return QStringLiteral("INTEGER");
    if (name == u"SMALLINT" || name == u"SHORT" || name == u"BYTE" || name == u"TINYINT")
        return QStringLiteral("SMALLINT");
    return simplified;
}

bool parseAlterColumn(QStringView statement, AlterColumn* out)
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+(\[[^\]]+\]|\w+)\s+ALTER\s+COLUMN\s+(\[[^\]]+\]|\w+)\s+(.+?)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(statement);
    if (!m.hasMatch())
        return false;
    auto unbracket = [](QString s) {
        if (s.startsWith(u'[') && s.endsWith(u']'))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    out->table = unbracket(m.captured(1));
    out->column = unbracket(m.captured(2));
    out->type = m.captured(3).trimmed();
    return true;
}

QString adaptStatement(QStringView statement, DatabaseKind kind)
{
    if (kind == DatabaseKind::SqlServer)
        return statement.toString();
    QList<Token> tokens = tokenize(statement);

    // SELECT TOP n ... -> SELECT ... LIMIT n (at the end, before a closing ";").
    QString limit;
    const qsizetype first = nextSolid(tokens, 0);
    if (first < tokens.size() && isWord(tokens[first], u"SELECT")) {
        qsizetype top = nextSolid(tokens, first + 1);
        if (top < tokens.size() && isWord(tokens[top], u"TOP")) {
            const qsizetype count = nextSolid(tokens, top + 1);
            if (count < tokens.size() && tokens[count].kind == Token::Number) {
                limit = tokens[count].text;
                qsizetype end = count + 1;
                if (end < tokens.size() && tokens[end].kind == Token::Space)
                    ++end;
                tokens.remove(top, end - top);
            }
        }
    }
    QString out = rewrite(tokens, 0, tokens.size(), kind);
    if (!limit.isEmpty()) {
        QString body = out.trimmed();
        const bool semicolon = body.endsWith(u';');
        if (semicolon)
            body.chop(1);
        out = body + QStringLiteral(" LIMIT ") + limit +
              (semicolon ? QStringLiteral(";") : QString());
    }
    return out;
}

} // namespace vesikon
