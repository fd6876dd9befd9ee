#pragma once

// Values handed to a plug-in that own memory it did not allocate (texts converted for a
// classic caller, object references): kept by name until the next collection, handed back
// unchanged when the plug-in reads the same unchanged variable again, and freed when
// collected. The keeper of a plug-in run lives until its outermost call returns.

#include "values/LanguageValue.h"

#include "platform/base/VString.h"

#include <cstdint>
#include <vector>

enum : int32_t {
	kPluginCallerClassic = 0,
	kPluginCallerUnicode = 1
};

class PluginCV_GarbageCollector {
public:
	struct KeptValue {
		ulmo::VString fName;
		uint8_t fConversionForm = 0;
		bool fTemporary = true;
		int32_t fCallerForm = 0;
		LanguageValue fValue;
	};

	PluginCV_GarbageCollector() = default;
	PluginCV_GarbageCollector(const PluginCV_GarbageCollector&) = delete;
	PluginCV_GarbageCollector& operator=(const PluginCV_GarbageCollector&) = delete;
	// Frees every kept value.
	~PluginCV_GarbageCollector();

	// The latest value kept under the name for a caller of that form; null when none.
	const KeptValue* FindKeptValue(const ulmo::VString& inName, int32_t inCallerForm) const;
	// Takes the cell's contents (a shallow copy: the cell and the keeper share its storage).
	void KeepValue(const ulmo::VString& inName, const LanguageValue& inCell, uint8_t inConversionForm, int32_t inCallerForm, bool inTemporary);
	// Whether a kept value shares the cell's storage.
	bool IsValueKept(const LanguageValue& inCell) const;
	// The first value sharing the cell's storage is no longer kept; nothing is freed.
	void ForgetValue(const LanguageValue& inCell);
	// Frees the kept values (all, or the temporary ones) and forgets them.
	void Collect(bool inAll);
	size_t CountKeptValues() const { return fKept.size(); }

private:
	std::vector<KeptValue> fKept;
};

// What a kept cell owns, freed; the cell is left empty.
void FreeKeptValue(LanguageValue& ioCell, uint8_t inConversionForm);
// Whether the two cells hold the same value (texts by their characters, objects by identity).
bool IsSameHandedValue(const LanguageValue& inA, const LanguageValue& inB);
