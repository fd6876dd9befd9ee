// Typed text converted to every kind with the entry checks (silent and not): never a crash or
// leak, and an accepted value is of the kind asked, or undefined for the kinds without one.
#include "forms/entry/EnteredText.h"
#include "runtime/dialogs/Alerts.h"

#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 2 || size > 4096)
		return 0;
	static const AlertSink sQuiet = SetAlertSink([](const AlertRecord&) {});
	(void)sQuiet;
	StErrorContextInstaller errors(false);
	const uBYTE kind = data[0];
	const bool silent = (data[1] & 1) != 0;
	EntryChecks checks;
	checks.fMaxLength = data[1] >> 1;
	checks.fMinimum.fKind = (data[1] & 2) ? lkReal : lkUndefined;
	checks.fMinimum.fNumber = -5;
	const VString text(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
	LanguageValue cell;
	cell.fKind = lkUndefined;
	if (ConvertEnteredText(text, kind, cell, silent, checks) && GetEntryClass(kind) != kEntryOther && GetEntryClass(kind) != kEntryText && cell.fKind != kind)
		__builtin_trap();
	ClearLanguageValue(cell);
	LanguageValue plain;
	plain.fKind = lkUndefined;
	ConvertTextToKind(text, kind, plain);
	ClearLanguageValue(plain);
	return 0;
}
