// Bags read from untrusted bytes: the stream form (as the engine stores its property bags)
// and XML text. Never a crash, and a bag that reads back writes and reads again; XML that the
// plain reader takes reads to the same bag through the parsers' module.
#include "StreamRoundTrip.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VValueBag.h"
#include "platform/base/VXMLParsers.h"
#include "platform/engine/DBQzBagCoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ulmo;

namespace {

void ReadStreamForm(const uint8_t* inData, size_t inSize)
{
	VRefPtr<VValueBag> bag(DecodePropertyBag(std::vector<uBYTE>(inData, inData + inSize)), false);
	if (!bag)
		return;
	std::vector<uBYTE> bytes;
	if (EncodePropertyBag(bag.Get(), bytes) != VE_OK)
		__builtin_trap();
	if (!bytes.empty()) {
		VRefPtr<VValueBag> again(DecodePropertyBag(bytes), false);
		if (!again)
			__builtin_trap(); // what was written must read back
	}
	VString xml;
	bag->DumpXML(xml, "bag", false);
}

void CompareXMLReaders(const VString& inText)
{
	constexpr sLONG kDepth = 256;
	VValueBag plain;
	if (!ReadPlainXMLBag(inText, VString(), kDepth, plain))
		return;
	IXMLParsers* parsers = GetXMLParsers();
	if (!parsers)
		return;
	VValueBag full;
	VString message;
	if (parsers->ReadBag(inText, VString(), kDepth, full, message) != VE_OK)
		__builtin_trap(); // read plain, refused by the parser
	VString plainXML, fullXML;
	plain.DumpXML(plainXML, "bag", false);
	full.DumpXML(fullXML, "bag", false);
	if (plainXML != fullXML)
		__builtin_trap();
}

void ReadXML(const uint8_t* inData, size_t inSize)
{
	VString text;
	text.FromUTF8(reinterpret_cast<const char*>(inData), inSize);
	CompareXMLReaders(text);
	VValueBag bag;
	if (bag.LoadFromXML(text) != VE_OK)
		return;
	CheckStreamRoundTrip([&](VStream& out) { return bag.WriteToStream(&out); },
		[](VStream& in) {
			VValueBag again;
			return again.ReadFromStream(&in);
		});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	// The first byte picks the reader, so one corpus serves both.
	if (data[0] & 1)
		ReadXML(data + 1, size - 1);
	else
		ReadStreamForm(data + 1, size - 1);
	return 0;
}
