// Any JSON object read as each "type" of form object: every reader builds its record (or
// none) without a crash or a leak, and the record's disposal frees all it owns.
#include "forms/descriptions/JSONObjectReaders.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	static const char* const kTypes[] = { "text", "input", "button", "checkbox", "radio", "dropdown", "combo", "groupBox", "tab", "rectangle", "line", "picture", "quillon", "webArea",
		"tabu", "subform", "oval", "listbox", "plugin", "splitter", "progress", "ruler", "stepper", "spinner", "list", "buttonGrid", "picturePopup", "pictureButton" };
	RegisterJSONFormObjectReaders();
	StErrorContextInstaller errors(false);
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(std::string_view(reinterpret_cast<const char*>(data), size), value) != VE_OK || !value.IsObject())
		return 0;
	VRefPtr<VJSONObject> empty(new VJSONObject, false);
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "fuzz", nullptr, empty.Get()), false);
	VJSONObject* object = value.GetObject();
	for (const char* type : kTypes) {
		object->SetPropertyAsString("type", VString(type));
		MemHandle record = form->ReadObject("o", object);
		if (record && !GetObjectRecord(record))
			__builtin_trap(); // every reader makes a full record
		DisposeDescriptionRecord(record);
	}
	return 0;
}
