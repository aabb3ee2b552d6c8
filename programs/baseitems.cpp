/*
 * Checks the values entered for the base lists and works out the next code for a list. The check
 * functions return an empty message or a number when the input passes. NextBaseCode reads the code
 * on the row with the highest No and adds one to it.
 */
#include "programs/baseitems.h"

#include "data/database.h"
#include "programs/registration.h"

QString WeekdayLetters()
{
    return QStringLiteral("일월화수목금토");
}

QString CheckWeekText(const QString& text)
{
    const QString t = text.trimmed();
    const QString letters = WeekdayLetters();
    bool ok = !t.isEmpty();
    for (int i = 0; ok && i < t.size(); ++i)
        ok = letters.contains(t.at(i)) && t.indexOf(t.at(i), i + 1) < 0;
    if (ok)
        return {};
    return QStringLiteral(
        "이용 요일은 월화수목금토일 중의 글자로만 입력하세요.\r(예: 월수금, 각 요일은 한 번씩만)");
}

std::optional<int> ParseMonths(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 1 || v > 999)
        return std::nullopt;
    return v;
}

QString MonthsMessage()
{
    return QStringLiteral("프로그램 기간은 개월 수를 숫자(1 이상의 정수)로만 입력하세요.");
}

QString NextBaseCode(Database& db, const QString& table, const QString& codeField)
{
    const QVariant last = db.scalar(QStringLiteral("SELECT %1 FROM %2 ORDER BY No DESC LIMIT 1")
                                        .arg(Database::quote(codeField), Database::quote(table)));
    if (!last.isValid() || last.isNull())
        return QStringLiteral("0001");
    bool ok = false;
    const QString text = last.toString().trimmed();
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        throw InputError(QStringLiteral("'%1'은(는) 올바른 숫자가 아닙니다.").arg(text));
    return QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0'));
}
