#pragma once
// Process-wide state shared by the windows: plain globals in namespace App,
// read and written directly (App::DataPath, App::LoggedIn, ...). Everything
// runs on the user-interface thread, so no locking.

#include <QString>

namespace App {

// Data folder, without a trailing slash.
extern QString DataPath;
// Folder of member photos (see ImagePathFor); photo file names are appended to it directly.
extern QString ImagePath;
// Name and permission level ("제한없음", "기능제한", "최소권한") of the signed-in user.
extern QString CurrentUser;
extern QString CurrentLevel;
// True while a user session is live.
extern bool LoggedIn;

// Back to the start-up state (for tests).
void Reset();

} // namespace App

// The photo folder for a data folder: every path component "data" (any case)
// becomes "Images" and the result ends with "/", so photo file names can be
// appended directly: "/srv/club/Data" -> "/srv/club/Images/". Only whole
// components count, so "/srv/database/Data" -> "/srv/database/Images/". When
// the path has no such component the photo folder is the data path itself;
// an empty path gives an empty text. Letters are not upper-cased: Linux paths
// are case-sensitive.
QString ImagePathFor(const QString& dataPath);
