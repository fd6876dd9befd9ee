/*
 * Translates form event names to numbers and back, and gathers events into a 64-bit set kept as
 * two 32-bit words. Lookups go through BuildEventNameTable first, so callers need no set-up call.
 * After that single fill the tables are only read. ReadEvents combines both halves, accepting
 * names or numbers from a JSON description.
 */
#include "forms/descriptions/FormEvents.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

using namespace ulmo;

namespace {

struct EventNameEntry {
	int32_t fNumber;
	const char* fName;
};

// BuildEventNameTable uses each number as an index without checking it, so an entry must not
// exceed kLastFormEvent. Raising the highest number means raising that constant too.
constexpr EventNameEntry kEventNames[] = {
	{ 1, "onLoad" }, { 2, "onMouseUp" }, { 3, "onValidate" }, { 4, "onClick" }, { 5, "onHeader" },
	{ 6, "onPrintingBreak" }, { 7, "onPrintingFooter" }, { 8, "onDisplayDetail" }, { 9, "onTBReady" },
	{ 10, "onOutsideCall" }, { 11, "onActivate" }, { 12, "onDeactivate" }, { 13, "onDoubleClick" },
	{ 14, "onLosingFocus" }, { 15, "onGettingFocus" }, { 16, "onDrop" }, { 17, "onBeforeKeystroke" },
	{ 18, "onMenuSelect" }, { 19, "onPluginArea" }, { 20, "onDataChange" }, { 21, "onDragOver" },
	{ 22, "onCloseBox" }, { 23, "onPrintingDetail" }, { 24, "onUnload" }, { 25, "onOpenDetail" },
	{ 26, "onCloseDetail" }, { 27, "onTimer" }, { 28, "onAfterKeystroke" }, { 29, "onResize" },
	{ 30, "onAfterSort" }, { 31, "onSelectionChange" }, { 32, "onColumnMove" }, { 33, "onColumnResize" },
	{ 34, "onRowMove" }, { 35, "onMouseEnter" }, { 36, "onMouseLeave" }, { 37, "onMouseMove" },
	{ 38, "onAlternateClick" }, { 39, "onLongClick" }, { 40, "onLoadRecord" }, { 41, "onBeforeDataEntry" },
	{ 42, "onHeaderClick" }, { 43, "onExpand" }, { 44, "onCollapse" }, { 45, "onAfterEdit" },
	{ 46, "onBeginDragOver" }, { 47, "onBeginURLLoading" }, { 48, "onURLResourceLoading" },
	{ 49, "onEndURLLoading" }, { 50, "onURLLoadingError" }, { 51, "onURLFiltering" },
	{ 52, "onOpenExternalLink" }, { 53, "onWindowOpeningDenied" }, { 54, "onBoundVariableChange" },
	{ 56, "onPageChange" }, { 57, "onFooterClick" }, { 58, "onDeleteAction" }, { 59, "onScroll" }
};

// Hash and equality have to agree: names that StringEqual treats as equal must also hash alike, or
// lookups would miss them.
struct StringHash {
	size_t operator()(const VString& inString) const { return inString.GetHashValue(); }
};
struct StringEqual {
	bool operator()(const VString& a, const VString& b) const { return a.EqualToStringRaw(b); }
};

struct EventNameTables {
	std::unordered_map<VString, int32_t, StringHash, StringEqual> fByName;
	std::vector<VString> fByNumber;
};

EventNameTables& Tables()
{
	static EventNameTables sTables;
	return sTables;
}

std::once_flag sTablesFilled;

} // namespace

void BuildEventNameTable()
{
	// Forms may be read on several tasks: filled once, before any reader sees the tables.
	std::call_once(sTablesFilled, [] {
		EventNameTables& tables = Tables();
		// This makes 60 slots, so a number serves directly as its index. Slots that no entry fills
		// keep an empty string.
		tables.fByNumber.assign(kLastFormEvent + 1, VString());
		for (const EventNameEntry& entry : kEventNames) {
			tables.fByName.emplace(VString(entry.fName), entry.fNumber);
			tables.fByNumber[size_t(entry.fNumber)] = VString(entry.fName);
		}
	});
}

bool FindEventNumber(const VString& inName, int32_t& outNumber)
{
	BuildEventNameTable();
	// The search is by exact name, and outNumber keeps its old value when nothing matches.
	auto found = Tables().fByName.find(inName);
	if (found == Tables().fByName.end())
		return false;
	outNumber = found->second;
	return true;
}

bool GetEventName(int32_t inNumber, VString& outName)
{
	BuildEventNameTable();
	if (inNumber < kFirstFormEvent || inNumber > kLastFormEvent) {
		outName.Clear();
		return false;
	}
	outName = Tables().fByNumber[size_t(inNumber)];
	return true;
}

const std::vector<VString>& GetEventNameVector()
{
	BuildEventNameTable();
	return Tables().fByNumber;
}

void AddEventToSet(EventSet& ioSet, int32_t inNumber)
{
	// Event 35 goes to word 1, bit 3. The range test also keeps the index within the two words,
	// and the unsigned 1 makes a shift into bit 31 well defined.
	if (inNumber >= 0 && inNumber <= 63)
		ioSet.fWords[inNumber / 32] |= uint32_t(1) << (inNumber % 32);
}

bool IsEventInSet(const EventSet& inSet, int32_t inNumber)
{
	if (inNumber < 0 || inNumber > 63)
		return false;
	return (inSet.fWords[inNumber / 32] >> (inNumber % 32)) & 1;
}

bool ReadEvents(const VJSONObject& inObject, EventSet& ioSet)
{
	BuildEventNameTable();
	VJSONValue events = inObject.GetProperty("events");
	const VJSONArray* array = events.GetArray();
	if (!array)
		return false;
	// Elements that are unknown names, fractions, out-of-range numbers or other types are skipped
	// without failing the read: 4 and "onClick" both add event 4, while 4.5 adds nothing. An empty
	// array therefore still returns true, which callers can tell apart from a missing one.
	for (const VJSONValue& element : *array) {
		if (element.IsNumber()) {
			Real number = element.GetNumber();
			// Compared before any conversion: NaN and values far out of range never reach an int.
			if (number == std::trunc(number) && number >= kFirstFormEvent && number <= kLastFormEvent)
				AddEventToSet(ioSet, int32_t(number));
		} else if (element.IsString()) {
			int32_t number = 0;
			if (FindEventNumber(element.GetString(), number))
				AddEventToSet(ioSet, number);
		}
	}
	return true;
}

EventSet GetDefaultFormEvents()
{
	EventSet set;
	// In the name table these are onLoad, onValidate, onActivate, onDeactivate, onLosingFocus,
	// onGettingFocus and onTimer.
	for (int32_t number : { 1, 3, 11, 12, 14, 15, 27 })
		AddEventToSet(set, number);
	return set;
}
