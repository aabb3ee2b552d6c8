#pragma once
// The voice prompts of the check-in windows: wave files in the program
// folder's "sound", played asynchronously, one at a time (a new prompt
// replaces one still playing). The program ships default Korean prompts and
// puts them in place when the folder lacks them.

#include <QString>
#include <memory>

class QSoundEffect;

class VoicePlayer {
public:
    virtual ~VoicePlayer() = default;
    // Starts the file and returns at once.
    virtual void play(const QString& path) = 0;
};

// Qt Multimedia's sound effect player.
class SoundEffectPlayer : public VoicePlayer {
public:
    SoundEffectPlayer();
    ~SoundEffectPlayer() override;
    void play(const QString& path) override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

// The player the check-in windows use (a SoundEffectPlayer unless replaced).
VoicePlayer& Voice();
// Replaces the player (not owned); nullptr goes back to the default.
void SetVoicePlayer(VoicePlayer* player);

// Copies each default prompt ("OK.wav", "NO1.wav" … "NO6.wav") into
// programDir/sound where that file is missing; files already there (the
// club's own recordings) are kept. Returns the number of files written.
int InstallDefaultVoicePrompts(const QString& programDir);
