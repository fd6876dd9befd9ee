// A JSON form description from untrusted bytes: its header and page chains build without a
// crash or a leak, whatever the description holds, and its local references resolve within
// their limits.
#include "forms/descriptions/VJSONForm.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONPointerResolver.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

namespace {

MemHandle ReadAnyObject(const VJSONForm&, const VString& inName, const VJSONObject&)
{
	MemHandle record = NewDescriptionRecord(kRecordKindStaticText, int32_t(sizeof(RecordHeader)));
	if (record)
		*GetRecordHeader(record)->fName = inName;
	return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	static bool sReaders = (RegisterJSONObjectReader("text", ReadAnyObject), true);
	(void)sReaders;
	StErrorContextInstaller errors(false);
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(std::string_view(reinterpret_cast<const char*>(data), size), value) != VE_OK || !value.IsObject())
		return 0;
	// A small copy budget keeps each input quick; the budget's enforcement is what counts.
	VJSONPointerResolver::Limits limits;
	limits.fMaxValuesCopied = 1 << 12;
	VJSONPointerResolver resolver(value, nullptr, nullptr, limits);
	resolver.ResolveRecursively(value, true);
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "fuzz", nullptr, value.GetObject()), false);
	MemHandle header = form->BuildFormHeader();
	if (header) {
		FormHeaderRecord* record = GetFormHeader(header);
		for (int32_t page = 0; page <= record->fPageCount; ++page) {
			PageEntry* entry = GetFormPage(header, page);
			if ((entry->fFirst == nullptr) != (entry->fLast == nullptr))
				__builtin_trap(); // a chain has both ends or none
		}
		DisposeFormHeaderRecord(header);
	}
	return 0;
}
