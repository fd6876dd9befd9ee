// SOAP messages from untrusted bytes, as the SOAP server reads each request body. Never a
// crash; the reader keeps its bounds: at most 100 argument slots, no array with more items
// than the message has bytes, and a message with a document type is always an XML error
// with no entity reported. The raw XML arguments then go through the second, DOM pass.
#include "platform/base/VErrorContext.h"
#include "web/soap/VSOAPContext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	VRefPtr<VSOAPContext> context = ParseSOAPMessage(data, size);
	const VSOAPParsingResult& result = context->GetResult();
	if (result.fArguments.size() != size_t(kSOAPArgumentSlots))
		__builtin_trap();
	for (const VSOAPArgument& argument : result.fArguments)
		if (argument.fItems.size() > size)
			__builtin_trap(); // an announced size made more items than the bytes could hold
	// Document types are refused, so no entity is ever declared, let alone expanded. The
	// parser takes a NUL byte for the end of the input: a document type after one is never
	// read.
	if (context->GetEntityEventCount() != 0)
		__builtin_trap();
	std::string_view read(reinterpret_cast<const char*>(data), size);
	read = read.substr(0, read.find('\0'));
	if (read.find("<!DOCTYPE") != std::string_view::npos && context->GetErrorState() != VSOAPContext::kXMLError)
		__builtin_trap();
	// The second pass over the raw XML arguments the scan met (no process: no references).
	context->ParseComplexArguments(data, size, nullptr);
	return 0;
}
