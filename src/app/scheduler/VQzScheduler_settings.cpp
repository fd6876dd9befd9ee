// The timing settings as the database settings carry them: three presets by negative code,
// or the three values packed in one number.

#include "app/scheduler/VQzScheduler.h"
#include "database/conversion/ConvertSchedulerResources.h"
#include "platform/win/WinProfile.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr VSchedulerTiming kPresets[3] = {
	{ 0, 256, 4096 },
	{ 0, 0, 2048 },
	{ 5, 0, 256 },
};
constexpr sLONG kMaxTicksBetween = 20;
constexpr sLONG kMaxTimeUnits = 100; // of 256/256 tick

// The packed code of old structures' timing resources, for their conversion.
class VSchedulerTimingCode : public ISchedulerTimingCode {
public:
	bool Encode(sWORD inTicksBetween, sWORD inMinTime, sWORD inMaxTime, sLONG& outCode) override
	{
		outCode = VQzScheduler::EncodeSchedulerSettings({ inTicksBetween, inMinTime, inMaxTime });
		return true;
	}
};

[[maybe_unused]] const bool sSchedulerTimingCodeInstalled = [] {
	static VSchedulerTimingCode sCode;
	SchedulerTimingCodeSlot().Install(&sCode);
	return true;
}();

} // namespace

sLONG VQzScheduler::FindSchedulerPreset(const VSchedulerTiming& inTiming)
{
	for (sLONG preset = 0; preset < 3; ++preset) {
		if (kPresets[preset] == inTiming)
			return preset;
	}
	return 3;
}

VSchedulerTiming VQzScheduler::GetSchedulerPreset(sLONG inPreset)
{
	if (inPreset < 0 || inPreset > 2)
		return { 0, 0, 0 };
	return kPresets[inPreset];
}

sLONG VQzScheduler::EncodeSchedulerSettings(const VSchedulerTiming& inTiming)
{
	sLONG preset = FindSchedulerPreset(inTiming);
	if (preset < 3)
		return preset - 3;
	sLONG maxUnits = std::min<sLONG>((inTiming.fMaxTime >> 8) & 0x7F, kMaxTimeUnits);
	sLONG minUnits = std::min<sLONG>((inTiming.fMinTime >> 8) & 0x7F, kMaxTimeUnits);
	// A negative tick count spreads its sign over the other fields; only a preset's code
	// survives that, anything else means the defaults.
	sLONG code = std::min<sLONG>(inTiming.fTicksBetween, kMaxTicksBetween) | maxUnits << 8 | minUnits << 16;
	if (inTiming.fTicksBetween < 0 && (code < -3 || code > -1))
		code = -2;
	return code;
}

VSchedulerTiming VQzScheduler::DecodeSchedulerSettings(sLONG inCode) const
{
	if (inCode < 0)
		return inCode >= -3 ? kPresets[inCode + 3] : kPresets[1];
	VSchedulerTiming timing;
	timing.fTicksBetween = sWORD(std::min<sLONG>(inCode & 0x7F, kMaxTicksBetween));
	timing.fMaxTime = sWORD(std::min<sLONG>((inCode >> 8) & 0x7F, kMaxTimeUnits) * 256);
	timing.fMinTime = sWORD(std::min<sLONG>((inCode >> 16) & 0x7F, kMaxTimeUnits) * 256);
	if (timing.fMinTime > timing.fMaxTime)
		timing.fMinTime = fTiming.fMinTime;
	return timing;
}

VSchedulerTiming VQzScheduler::ReadShellTimingSettings(const std::string& inPath, const VSchedulerTiming& inTiming)
{
	if (inPath.empty())
		return inTiming;
	// 16-bit values, as the scheduler keeps them.
	VSchedulerTiming timing;
	timing.fMaxTime = sWORD(GetPrivateProfileInt("Qz", "MAXTIME", inTiming.fMaxTime, inPath));
	timing.fMinTime = sWORD(GetPrivateProfileInt("Qz", "MINTIME", inTiming.fMinTime, inPath));
	timing.fTicksBetween = sWORD(GetPrivateProfileInt("Qz", "TICKSBETWEEN", inTiming.fTicksBetween, inPath));
	return timing;
}
