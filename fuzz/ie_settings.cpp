// Import/export settings read from untrusted bytes: the XML text of the settings bag and the
// older binary block, then the bag read into settings with their items. Never a crash, never
// an allocation of what a count claims beyond the block.

#include "importexport/engine/IE_Settings.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

namespace {

// Table 1 of three fields.
class ThreeFields : public IE_Structure {
public:
	sWORD CountTables() const override { return 1; }
	sWORD CountFields(sWORD inTable) const override { return inTable == 1 ? 3 : 0; }
	bool GetField(sWORD inTable, sWORD inField, sWORD* outKind, sWORD* outLength, VString* outName) const override
	{
		if (inTable != 1 || inField < 1 || inField > 3)
			return false;
		*outKind = inField == 1 ? kIEKindAlpha : inField == 2 ? kIEKindReal : kIEKindDate;
		*outLength = 20;
		if (outName)
			*outName = VString("F");
		return true;
	}
	VString GetTableName(sWORD) const override { return VString("T"); }
	// A structure that cannot change.
	bool CanCreateTables() const override { return false; }
	sWORD CreateTable(const VValueBag&, VString& outMessage) const override
	{
		outMessage = VString("read-only");
		return 0;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	VRefPtr<VValueBag> bag(ReadSettingsBag(nullptr, data, size), false);
	if (!bag)
		return 0;
	ThreeFields structure;
	for (bool import : { false, true }) {
		IE_Settings settings(1, import, nullptr, &structure);
		(void)settings.ReadFromBag(*bag);
		if (import)
			settings.ReadImportItems(*bag);
		else
			settings.ReadExportItems(*bag);
		// What was read writes and reads again.
		VValueBag written;
		settings.WriteToBag(written);
		IE_Settings again(1, import, nullptr, &structure);
		if (!again.ReadFromBag(written) || again.fFormat != settings.fFormat || again.fPlatform != settings.fPlatform)
			__builtin_trap();
	}
	return 0;
}
