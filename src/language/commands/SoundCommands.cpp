// The system beep (151) and a sound file played (290). A sound plays on the machine's audio
// device and is skipped where there is none; a sound that cannot be read plays nothing. The
// success flag is set whatever happened.

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"

#include "platform/base/VSystem.h"
#include "platform/win/VSound.h"

using namespace ulmo;

namespace {

// 151: one beep without a count or with a count above 0, none with 0 or less.
void SoundBeep(CommandCallBlock& ioBlock)
{
	int16_t count = 1;
	(void)GetOptionalParamInteger(ioBlock, 1, count);
	if (count > 0)
		VSystem::Beep();
}

// 290: without a channel the sound is played through before the command returns; with one it
// plays on while the method goes on, until the next sound.
void SoundPlay(CommandCallBlock& ioBlock)
{
	VString path;
	(void)GetParamString(ioBlock, 1, path);
	const bool wait = ioBlock.count < 2 || !IsNumericKind(GetParamKind(ioBlock, 2));
	(void)PlaySoundFile(path, wait);
	SetSuccessFlag(ioBlock, 1);
}

const CommandRow kSoundRows[] = {
	{ 151, &SoundBeep, kCommandPreemptive },
	{ 290, &SoundPlay, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(SoundCommands, kSoundRows);
