// Structure descriptions a plug-in hands over as XML: the untrusted text read as a bag with
// root "base", then checked and completed as the structure does before it makes anything. A
// text that declares a document type is never parsed; a description the check keeps names
// every table and gives it a number.
#include "database/access/StructureDescriptions.h"
#include "database/opening/XMLBagFile.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	StErrorContextInstaller errors(false);
	const std::string text(reinterpret_cast<const char*>(data), size);
	VString root;
	root.FromUTF8("base");
	VRefPtr<VValueBag> bag(ParseUntrustedXMLBag(text, root), false);
	if (!bag)
		return 0;
	if (text.find("<!DOCTYPE") != std::string::npos)
		__builtin_trap(); // a declared document type must refuse the text
	ReadIndexFieldRefs(*bag);
	VString message;
	if (CDBQzDatabase::PreProcessDefinition(*bag, message) != VE_OK)
		return 0;
	for (VIndex t = 1; t <= bag->GetElementsCount("table"); ++t) {
		const VValueBag* table = bag->GetNthElement("table", t);
		if (table->GetStringOrDefault("name", VString()).IsEmpty() || table->GetLongOrDefault("id", 0) < 1)
			__builtin_trap();
	}
	return 0;
}
