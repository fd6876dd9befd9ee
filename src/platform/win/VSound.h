#pragma once

// Sound files played on the system's audio device: decoded by libsndfile and played by SDL's
// audio, both in a module the runtime library loads from its own folder at the first sound
// (programs that play none map neither library).

#include "platform/base/VString.h"

namespace ulmo {

// The module's entry: plays the file (UTF-8 path); with inWait it returns once the sound has
// been played and the device closed, else at once, the sound playing until the next call,
// which closes it first. 0 played, 1 the file could not be read, 2 no audio device (nothing
// played); a reason goes into outWhy.
using SoundPlayEntry = int (*)(const char* inPath, int inWait, char* outWhy, unsigned long inWhySize);
inline constexpr const char* kSoundModuleName = "libqzsound.so";
inline constexpr const char* kSoundPlayEntry = "QzSoundPlay";

enum class ESoundResult { kPlayed, kUnreadable, kNoDevice, kNoModule };

// The file played as the module's entry says; kNoModule when the module cannot be loaded.
ESoundResult PlaySoundFile(const VString& inPath, bool inWait, VString* outWhy = nullptr);

} // namespace ulmo
