#pragma once

// Resource ids handed out but not yet written, kept as runs of consecutive ids so that
// stepping past a run of thousands of them is one lookup.

#include "platform/base/VTypes.h"

#include <algorithm>
#include <iterator>
#include <map>

class VReservedIDs {
public:
	bool Contains(ulmo::sLONG inID) const
	{
		auto run = RunOf(inID);
		return run != fRuns.end();
	}

	// The first id from inID on that is not reserved.
	ulmo::sLONG FirstFreeFrom(ulmo::sLONG inID) const
	{
		auto run = RunOf(inID);
		return run == fRuns.end() ? inID : ulmo::sLONG(std::min(run->second, kLargest));
	}

	void Insert(ulmo::sLONG inID)
	{
		if (Contains(inID))
			return;
		const ulmo::sLONG first = inID;
		ulmo::sLONG8 end = ulmo::sLONG8(inID) + 1;
		// Joins the run ending just before it and the one starting just after it.
		if (end <= kLargest) {
			if (auto after = fRuns.find(ulmo::sLONG(end)); after != fRuns.end()) {
				end = after->second;
				fRuns.erase(after);
			}
		}
		auto before = fRuns.lower_bound(inID);
		if (before != fRuns.begin() && std::prev(before)->second == inID) {
			--before;
			before->second = end;
			return;
		}
		fRuns.emplace(first, end);
	}

	void Erase(ulmo::sLONG inID)
	{
		auto run = RunOf(inID);
		if (run == fRuns.end())
			return;
		ulmo::sLONG first = run->first;
		ulmo::sLONG8 end = run->second;
		fRuns.erase(run);
		if (first < inID)
			fRuns.emplace(first, inID);
		if (ulmo::sLONG8(inID) + 1 < end)
			fRuns.emplace(inID + 1, end);
	}

	bool IsEmpty() const { return fRuns.empty(); }

private:
	static constexpr ulmo::sLONG8 kLargest = 0x7FFFFFFF;
	// First id of a run -> one past its last id.
	using Runs = std::map<ulmo::sLONG, ulmo::sLONG8>;

	Runs::const_iterator RunOf(ulmo::sLONG inID) const
	{
		auto next = fRuns.upper_bound(inID);
		if (next == fRuns.begin())
			return fRuns.end();
		auto run = std::prev(next);
		return ulmo::sLONG8(inID) < run->second ? run : fRuns.end();
	}
	Runs::iterator RunOf(ulmo::sLONG inID)
	{
		auto next = fRuns.upper_bound(inID);
		if (next == fRuns.begin())
			return fRuns.end();
		auto run = std::prev(next);
		return ulmo::sLONG8(inID) < run->second ? run : fRuns.end();
	}

	Runs fRuns;
};
