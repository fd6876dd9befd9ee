#pragma once

// A log of paint (or resize) durations of a form, by draw serial, in counts of the profiling
// counter (nanoseconds). It keeps the last 21 serials only, so its size stays bounded.

#include "platform/base/VRefCountable.h"

#include <cstdint>
#include <map>

class VFormDurations : public ulmo::IRefCountable {
public:
	VFormDurations() = default;

	// The time since the start count, under the serial; a serial logged already keeps its first
	// duration. Serials below serial - 20 are dropped.
	void Record(int32_t inSerial, int64_t inStartCount);
	// Records a known duration (the counter read elsewhere).
	void RecordDuration(int32_t inSerial, int64_t inDuration);
	// The sum and count of the entries from serial - 5 on; false when there are none.
	bool GetTotal(int32_t inSerial, int64_t& outTotal, int32_t& outCount) const;
	// Their average in whole milliseconds; false (the output untouched) when there are none.
	bool GetAverageMilliseconds(int32_t inSerial, int32_t& outMilliseconds) const;
	size_t GetSize() const { return fDurations.size(); }
	bool Has(int32_t inSerial) const { return fDurations.count(inSerial) != 0; }

protected:
	~VFormDurations() override = default;

private:
	std::map<int32_t, int64_t> fDurations;
};
