// libqzsound: a sound file decoded by libsndfile into 16-bit samples and queued on an SDL
// audio device opened at the file's rate and channel count. Only the entry is exported.

#include "platform/win/VSound.h"

#include <SDL.h>
#include <sndfile.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex sMutex;
SDL_AudioDeviceID sOpen = 0; // the sound left playing by the last call

void Tell(char* outWhy, unsigned long inSize, const char* inWhat, const char* inDetail)
{
	if (outWhy && inSize > 0)
		std::snprintf(outWhy, inSize, "%s%s%s", inWhat, inDetail ? ": " : "", inDetail ? inDetail : "");
}

void CloseOpenSound()
{
	if (sOpen != 0) {
		SDL_CloseAudioDevice(sOpen);
		sOpen = 0;
	}
}

// The whole file as interleaved 16-bit frames; false when it cannot be read.
bool Decode(const char* inPath, std::vector<short>& outSamples, SF_INFO& outInfo, char* outWhy, unsigned long inWhySize)
{
	outInfo = {};
	SNDFILE* file = sf_open(inPath, SFM_READ, &outInfo);
	if (!file) {
		Tell(outWhy, inWhySize, "the sound file cannot be read", sf_strerror(nullptr));
		return false;
	}
	outSamples.resize(size_t(outInfo.frames) * size_t(outInfo.channels));
	sf_count_t read = sf_readf_short(file, outSamples.data(), outInfo.frames);
	sf_close(file);
	outSamples.resize(size_t(read) * size_t(outInfo.channels));
	return outInfo.channels > 0 && outInfo.samplerate > 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int QzSoundPlay(const char* inPath, int inWait, char* outWhy, unsigned long inWhySize)
{
	std::lock_guard<std::mutex> lock(sMutex);
	CloseOpenSound();
	std::vector<short> samples;
	SF_INFO info;
	if (!Decode(inPath, samples, info, outWhy, inWhySize))
		return 1;
	if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
		Tell(outWhy, inWhySize, "no audio", SDL_GetError());
		return 2;
	}
	SDL_AudioSpec wanted{};
	wanted.freq = info.samplerate;
	wanted.format = AUDIO_S16SYS;
	wanted.channels = Uint8(info.channels);
	wanted.samples = 4096;
	SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
	if (device == 0) {
		Tell(outWhy, inWhySize, "no audio device", SDL_GetError());
		return 2;
	}
	SDL_QueueAudio(device, samples.data(), Uint32(samples.size() * sizeof(short)));
	SDL_PauseAudioDevice(device, 0);
	if (!inWait) {
		sOpen = device;
		return 0;
	}
	while (SDL_GetQueuedAudioSize(device) > 0)
		SDL_Delay(10);
	// What the device took from the queue last is still being played.
	SDL_Delay(Uint32(1000 * wanted.samples / wanted.freq) + 10);
	SDL_CloseAudioDevice(device);
	return 0;
}
