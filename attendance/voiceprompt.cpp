/*
 * Sends every voice prompt to one player: the one set by SetVoicePlayer when there is one, else a
 * static SoundEffectPlayer built on first use, whose single QSoundEffect is stopped and pointed at
 * each new file. InstallDefaultVoicePrompts copies the compiled-in prompts into the sound folder.
 */
#include "attendance/voiceprompt.h"

#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace {
VoicePlayer* g_player = nullptr;
}

SoundEffectPlayer::SoundEffectPlayer() = default;
SoundEffectPlayer::~SoundEffectPlayer() = default;

void SoundEffectPlayer::play(const QString& path)
{
    // Created on the first play, not by the constructor.
    if (!m_effect)
        m_effect = std::make_unique<QSoundEffect>();
    m_effect->stop();
    m_effect->setSource(QUrl::fromLocalFile(path));
    m_effect->play(); // starts once the file is loaded
}

VoicePlayer& Voice()
{
    if (g_player)
        return *g_player;
    static SoundEffectPlayer player;
    return player;
}

void SetVoicePlayer(VoicePlayer* player)
{
    g_player = player;
}

int InstallDefaultVoicePrompts(const QString& programDir)
{
    Q_INIT_RESOURCE(voiceprompts);
    const QDir dir(programDir);
    if (!dir.mkpath(QStringLiteral("sound")))
        return 0;
    int written = 0;
    for (const char* name : { "OK", "NO1", "NO2", "NO3", "NO4", "NO5", "NO6" }) {
        const QString file = QStringLiteral("%1.wav").arg(QLatin1String(name));
        const QString target = dir.filePath(QStringLiteral("sound/") + file);
        // A file already there is skipped and not counted, so calling again after all seven exist
        // returns 0.
        if (QFile::exists(target))
            continue;
        if (QFile::copy(QStringLiteral(":/voiceprompts/") + file, target)) {
            QFile::setPermissions(
                target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            ++written;
        }
    }
    return written;
}
