// The REST entry's request reader: any path and body, never a crash or leak; a path read
// names a method without "/" or "@", and a body read is an array whose elements are kept.
#include "web/server/RESTRequest.h"

#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 65536)
		return 0;
	StErrorContextInstaller errors(false);
	const std::string_view input(reinterpret_cast<const char*>(data), size);
	// The path is the first line, the body the rest.
	const size_t end = input.find('\n');
	const std::string_view path = input.substr(0, end);
	const std::string_view body = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
	VRESTCall call;
	if (ParseRESTPath(path, "rest", call)) {
		const std::string name = call.fMethod.ToUTF8();
		if (name.empty() || name.find('/') != std::string::npos || name.find('@') != std::string::npos)
			__builtin_trap();
	} else if (!call.fMethod.IsEmpty() || !call.fTable.IsEmpty()) {
		__builtin_trap();
	}
	std::vector<VJSONValue> parameters;
	if (!ReadRESTParameters(body, parameters) && !parameters.empty())
		__builtin_trap();
	for (const VJSONValue& value : parameters)
		(void)MakeRESTResultBody(value);
	return 0;
}
