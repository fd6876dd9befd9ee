#pragma once

// A block of HTTP header fields in their order. Names compare without regard to the case of
// A to Z. A name or value holding CR, LF or NUL is never stored, so that nothing set here can
// split a header or a response.

#include "platform/base/VString.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ulmo {

class VHTTPHeader {
public:
	using Field = std::pair<std::string, std::string>; // UTF-8 name and value

	// True when the text can be written in a header: no CR, LF or NUL (and, for a name, no
	// ':' nor space and not empty).
	static bool IsValidName(std::string_view inName);
	static bool IsValidValue(std::string_view inValue);

	// Sets the field, replacing every field of that name (inReplace) or adding one beside them.
	// False, and nothing changed, for a name or value that cannot be written.
	bool SetHeaderValue(std::string_view inName, std::string_view inValue, bool inReplace = true);
	// The first value of that name; false when none.
	bool GetHeaderValue(std::string_view inName, std::string& outValue) const;
	bool IsHeaderSet(std::string_view inName) const;
	void RemoveHeader(std::string_view inName);
	void Clear() { fFields.clear(); }
	const std::vector<Field>& GetFields() const { return fFields; }
	bool IsEmpty() const { return fFields.empty(); }

	// "Name: value\r\n" a field.
	std::string ToString() const;
	void ToString(VString& outText) const { outText.FromUTF8(ToString()); }
	// Adds the fields of lines "Name: value" (ended by LF or CR LF; folded lines join the one
	// before). False, and nothing added, when a line is no field.
	bool FromString(std::string_view inText);

private:
	std::vector<Field> fFields;
};

// ASCII comparisons of the HTTP layer.
bool EqualsNoCase(std::string_view inA, std::string_view inB);
bool BeginsWithNoCase(std::string_view inText, std::string_view inPrefix);
// Position of inPattern in inText ignoring the case of A to Z, npos when absent.
size_t FindNoCase(std::string_view inText, std::string_view inPattern);
std::string_view TrimSpaces(std::string_view inText);
// "%XX" decoded once ("+" stays, unless inPlusIsSpace); false for a malformed escape or %00.
bool DecodeURLComponent(std::string_view inText, std::string& outDecoded, bool inPlusIsSpace = false);
// A header parameter such as charset or boundary out of "type; name=value" (quotes removed).
bool GetHeaderParameter(std::string_view inHeaderValue, std::string_view inName, std::string& outValue);

} // namespace ulmo
