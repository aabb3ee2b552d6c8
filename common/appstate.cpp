#include "common/appstate.h"

#include <QDir>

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
    QString folder = dataPath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Only the data folder's own name counts: a "data" higher up (a "/data"
    // at the root of the disk) is a folder the club's files merely live in.
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    const QString name = folder.mid(slash + 1);
    if (name.compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        folder = folder.left(slash + 1) + QStringLiteral("Images");
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder;
}

QString PhotoPath(const QString& imagePath, const QString& fileName)
{
    if (imagePath.isEmpty() || fileName.isEmpty() || fileName == QLatin1String(".")
        || fileName == QLatin1String(".."))
        return QString();
    for (const QChar c : fileName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return QString();
    QString folder = QDir::cleanPath(imagePath);
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    const QString path = folder + fileName;
    // A last guard: the cleaned path still lies directly in the folder.
    if (QDir::cleanPath(path) != path || !path.startsWith(folder))
        return QString();
    return path;
}
