// References of shown texts over untrusted input: the text before the first NUL is the text,
// the rest a table of values ("name=value" lines). Expansion always ends, asks for at most
// the rounds its limit allows, leaves no reference behind and grows the text by at most one
// value a round.
#include "language/context/TextReferences.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 4096)
		return 0;
	const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
	const size_t textSize = end ? size_t(end - data) : size;
	const std::string text(reinterpret_cast<const char*>(data), textSize);
	std::map<std::u16string, VString> values;
	size_t longest = 0;
	if (end) {
		std::string table(reinterpret_cast<const char*>(end + 1), size - textSize - 1);
		for (size_t from = 0; from < table.size();) {
			size_t line = table.find('\n', from);
			if (line == std::string::npos)
				line = table.size();
			const std::string entry = table.substr(from, line - from);
			if (const size_t equal = entry.find('='); equal != std::string::npos) {
				VString value(entry.substr(equal + 1).c_str());
				longest = std::max(longest, size_t(value.GetLength()));
				values[std::u16string(VString(entry.substr(0, equal).c_str()).View())] = value;
			}
			from = line + 1;
		}
	}
	VString expanded(text.c_str());
	const size_t before = size_t(expanded.GetLength());
	const sLONG references = CountTextReferences(expanded);
	sLONG calls = 0;
	ExpandTextReferences(expanded, [&](const VString& inReference, VString& outValue) {
		++calls;
		auto found = values.find(std::u16string(inReference.View()));
		if (found != values.end())
			outValue = found->second;
	});
	if (calls > 5 * references + 2 || ContainsTextReference(expanded) || size_t(expanded.GetLength()) > before + size_t(calls) * longest)
		std::abort();
	return 0;
}
