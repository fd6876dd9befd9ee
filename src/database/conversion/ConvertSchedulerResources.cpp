/*
 * Packs three old timing resources into one number each through the scheduler's service slot and
 * writes them as settings, skipping a key whose values the encoder refuses.
 */
#include "database/conversion/ConvertSchedulerResources.h"

#include "platform/markup/VPreferences.h"
#include "runtime/bags/BagAttributeKey.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(ISchedulerTimingCode, VNoSchedulerTimingCode, SchedulerTimingCodeSlot);

void ConvertSchedulerResources(const VOldResourceContainer& inSource, VPreferences& ioSettings)
{
	static const char* const kKeys[] = { "for_mono", "for_remote", "for_server" };
	for (int16_t id = 1; id <= 3; ++id) {
		const VOldBytes schd = inSource.Get(MakeResType("schd"), id);
		// Kept when the resource holds fewer than six bytes. Otherwise a second word of 0x0112
		// goes in as 0x1200.
		sLONG code = -2;
		// The second and third words keep their low byte only, moved into the high one.
		if (schd.Holds(0, 6) && !SchedulerTimingCodeSlot().Get().Encode(sWORD(schd.Word(0)), sWORD(uint16_t(schd.Word(4) << 8)), sWORD(uint16_t(schd.Word(2) << 8)), code))
			continue;
		ioSettings.SetLongPref(BagAttributeKey(kKeys[id - 1], sLONG(0), "com.qz/database/cpu_priority"), code, true);
	}
}
