#include "common/appstate.h"

#include <QStringList>

namespace App {

QString DataPath;
QString ImagePath;
QString CurrentUser;
QString CurrentLevel;
bool LoggedIn = false;

void Reset()
{
    DataPath.clear();
    ImagePath.clear();
    CurrentUser.clear();
    CurrentLevel.clear();
    LoggedIn = false;
}

} // namespace App

QString ImagePathFor(const QString& dataPath)
{
    if (dataPath.isEmpty())
        return QString();
    QStringList parts = dataPath.split(QLatin1Char('/'));
    bool found = false;
    // The first part is the text before the first "/" (empty for an absolute
    // path); it has no "/" in front and so is never replaced.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            parts[i] = QStringLiteral("Images");
            found = true;
        }
    }
    if (!found)
        return dataPath;
    QString result = parts.join(QLatin1Char('/'));
    if (!result.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    return result;
}
