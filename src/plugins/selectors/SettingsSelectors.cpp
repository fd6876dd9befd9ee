// Values and settings of the calling process for plug-ins: a text read as a value of a kind
// (61), the default table (523), the two-digit years' century rule (531) and the keyboard
// layouts of the application's mapping file (598 lends their record, 599 takes it back).

#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/SelectorSupport.h"

#include "language/context/VDBLanguageContext.h"
#include "resources/VXmlKeyboardMapping.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "runtime/text/MacText.h"

#include "platform/base/VString.h"

#include <mutex>
#include <set>

using namespace ulmo;

namespace {

// 61: the Pascal text of `name` (Mac characters) as the kind in the low byte of `long1`: 1 a
// real, 4 a date, 8 an integer (its low 16 bits), 9 a long integer, 11 a time; any other kind
// writes nothing.
void TextToValue(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VString text;
	(void)CopyMacTextToString(block.name + 1, block.name[0], text);
	switch (block.long1 & 0xFF) {
		case 1: SetBlockReal(block, ParseRealText(text)); break;
		case 4: {
			DateFields date;
			ParseDateText(text, date);
			block.date[0] = date.fDay;
			block.date[1] = date.fMonth;
			block.date[2] = date.fYear;
			break;
		}
		case 8: block.short1 = int16_t(uint16_t(uint32_t(PascalToLong(block.name)) & 0xFFFFu)); break;
		case 9: block.long5 = PascalToLong(block.name); break;
		case 11: {
			sLONG seconds = 0;
			(void)ParseTimeText(text, seconds);
			block.long5 = seconds;
			break;
		}
		default: break;
	}
}

void GetDefaultTable(PluginCall& ioCall)
{
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	ioCall.Classic().tableNumber = context ? context->GetDefaultTableNumber() : 0;
}

// 531: the pivot year into `long1`, the century into `long2` (30 and 19 without a rule).
void GetCenturySettings(PluginCall& ioCall)
{
	sLONG baseYear = 0;
	sLONG pivot = 0;
	GetCenturyRule(baseYear, pivot);
	ioCall.Classic().long1 = pivot;
	ioCall.Classic().long2 = baseYear / 100;
}

// The keyboard layout records 598 gave out and 599 has not taken back.
struct LentKeyboardLayouts {
	std::mutex fLock;
	std::set<MemHandle> fRecords;
};

LentKeyboardLayouts& Lent()
{
	static LentKeyboardLayouts sLent;
	return sLent;
}

// 598: the application's keyboard layout record (its mapping file's) into `handle`; null when
// memory fails.
void GetKeyboardLayoutRecord(PluginCall& ioCall)
{
	MemHandle record = GetKeyboardMappings();
	if (record) {
		std::lock_guard<std::mutex> lock(Lent().fLock);
		Lent().fRecords.insert(record);
	}
	ioCall.Classic().handle = record;
}

// 599: a record of 598 given back; any other handle is left alone.
void ReleaseKeyboardLayoutRecord(PluginCall& ioCall)
{
	const auto record = static_cast<MemHandle>(ioCall.Classic().handle);
	bool lent = false;
	{
		std::lock_guard<std::mutex> lock(Lent().fLock);
		lent = record && Lent().fRecords.erase(record) != 0;
	}
	if (lent)
		DisposeKeyboardMappings(record);
}

constexpr SelectorHandlerRow kSettingsSelectors[] = {
	{ 61, &TextToValue },
	{ 523, &GetDefaultTable },
	{ 531, &GetCenturySettings },
	{ 598, &GetKeyboardLayoutRecord },
	{ 599, &ReleaseKeyboardLayoutRecord },
};

const StSelectorFamily sSettingsFamily(kSettingsSelectors);

} // namespace
