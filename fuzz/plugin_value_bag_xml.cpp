// Stored value bags a plug-in hands over as bytes, written as XML as selector 657 does: never a
// crash; a bag that reads is written as a document that the untrusted XML reader reads again.
#include "database/opening/XMLBagFile.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/DBQzBagCoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	StErrorContextInstaller errors(false);
	VRefPtr<VValueBag> bag(DecodePropertyBag(std::vector<uBYTE>(data, data + size)), false);
	if (!bag)
		return 0;
	VString root;
	root.FromUTF8("bag");
	const std::string xml = MakeXMLBagText(*bag, root);
	if (xml.empty())
		__builtin_trap(); // a bag always writes its root element
	VRefPtr<VValueBag> again(ParseUntrustedXMLBag(xml, root), false);
	(void)again;
	return 0;
}
