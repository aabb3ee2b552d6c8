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

// The photo folder for a data folder, ending with "/" so that photo file names
// can be appended directly: a data folder named "data" (any case) has its
// photos in the folder "Images" beside it ("/srv/club/Data" ->
// "/srv/club/Images/", "/data/club/Data" -> "/data/club/Images/"); a data
// folder with another name keeps them in itself ("/srv/club" -> "/srv/club/").
// An empty path gives an empty text.
QString ImagePathFor(const QString& dataPath);

// The path of the photo file `fileName` in the photo folder imagePath, or an
// empty text when the name would lead anywhere else: a name with "/" or "\",
// "." or "..", a control character, or an empty folder or name. Every place
// that opens, writes or renames a member photo builds its path here, since the
// name comes from the member number or from the stored `imgpath`.
QString PhotoPath(const QString& imagePath, const QString& fileName);
