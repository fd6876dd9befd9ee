#include "forms/entry/VFormDurations.h"

#include "platform/base/VSystem.h"

using namespace ulmo;

void VFormDurations::Record(int32_t inSerial, int64_t inStartCount) { RecordDuration(inSerial, VSystem::GetProfilingCounter() - inStartCount); }

void VFormDurations::RecordDuration(int32_t inSerial, int64_t inDuration)
{
	const int64_t oldest = int64_t(inSerial) - 20;
	for (auto it = fDurations.begin(); it != fDurations.end() && it->first < oldest;)
		it = fDurations.erase(it);
	fDurations.emplace(inSerial, inDuration);
}

bool VFormDurations::GetTotal(int32_t inSerial, int64_t& outTotal, int32_t& outCount) const
{
	int64_t total = 0;
	int32_t count = 0;
	const int64_t first = int64_t(inSerial) - 5;
	for (auto it = fDurations.lower_bound(int32_t(std::max<int64_t>(first, INT32_MIN))); it != fDurations.end(); ++it) {
		total += it->second;
		++count;
	}
	if (count == 0)
		return false;
	outTotal = total;
	outCount = count;
	return true;
}

bool VFormDurations::GetAverageMilliseconds(int32_t inSerial, int32_t& outMilliseconds) const
{
	int64_t total = 0;
	int32_t count = 0;
	if (!GetTotal(inSerial, total, count))
		return false;
	outMilliseconds = int32_t(double(total) / (double(VSystem::GetProfilingFrequency()) * count) * 1000.0);
	return true;
}
