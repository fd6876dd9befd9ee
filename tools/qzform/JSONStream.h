#pragma once

// A JSON text written as it is made, byte for byte the compact form that nlohmann's dump()
// gives, without building a tree first: for descriptions of thousands of values, where
// making and freeing the tree costs more than the text.

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qzform {

class JSONStream {
public:
	explicit JSONStream(std::string& ioText)
		: fText(ioText)
	{}

	JSONStream& BeginObject() { return Open('{'); }
	JSONStream& EndObject() { return Close('}'); }
	JSONStream& BeginArray() { return Open('['); }
	JSONStream& EndArray() { return Close(']'); }

	// The member's name: its value follows.
	JSONStream& Key(std::string_view inName)
	{
		Separate();
		AppendQuoted(inName);
		fText += ':';
		fNeedsComma = false;
		return *this;
	}

	JSONStream& Value(std::string_view inText)
	{
		Separate();
		AppendQuoted(inText);
		return Done();
	}
	JSONStream& Value(const std::string& inText) { return Value(std::string_view(inText)); }
	JSONStream& Value(const char* inText) { return Value(std::string_view(inText)); }
	JSONStream& Value(bool inValue)
	{
		Separate();
		fText += inValue ? "true" : "false";
		return Done();
	}
	template<typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
	JSONStream& Value(T inValue)
	{
		Separate();
		char digits[24];
		const auto end = std::to_chars(digits, digits + sizeof digits, inValue).ptr;
		fText.append(digits, end);
		return Done();
	}
	JSONStream& Null()
	{
		Separate();
		fText += "null";
		return Done();
	}
	// A value made as a tree elsewhere.
	JSONStream& Value(const nlohmann::ordered_json& inValue)
	{
		Separate();
		fText += inValue.dump();
		return Done();
	}

	template<typename T>
	JSONStream& Member(std::string_view inName, const T& inValue)
	{
		return Key(inName).Value(inValue);
	}

private:
	JSONStream& Open(char inBracket)
	{
		Separate();
		fText += inBracket;
		fNeedsComma = false;
		return *this;
	}
	JSONStream& Close(char inBracket)
	{
		fText += inBracket;
		return Done();
	}
	void Separate()
	{
		if (fNeedsComma)
			fText += ',';
	}
	JSONStream& Done()
	{
		fNeedsComma = true;
		return *this;
	}
	// Quotes and escapes as dump() does with its defaults: the two-character escapes, other
	// control characters as \u00xx, everything else (UTF-8 included) as it stands.
	void AppendQuoted(std::string_view inText)
	{
		fText += '"';
		size_t run = 0;
		for (size_t i = 0; i < inText.size(); ++i) {
			const unsigned char c = static_cast<unsigned char>(inText[i]);
			if (c >= 0x20 && c != '"' && c != '\\')
				continue;
			fText.append(inText.data() + run, i - run);
			run = i + 1;
			switch (c) {
				case '"': fText += "\\\""; break;
				case '\\': fText += "\\\\"; break;
				case '\b': fText += "\\b"; break;
				case '\f': fText += "\\f"; break;
				case '\n': fText += "\\n"; break;
				case '\r': fText += "\\r"; break;
				case '\t': fText += "\\t"; break;
				default: {
					static constexpr char kHex[] = "0123456789abcdef";
					const char escape[] = { '\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF] };
					fText.append(escape, sizeof escape);
				}
			}
		}
		fText.append(inText.data() + run, inText.size() - run);
		fText += '"';
	}

	std::string& fText;
	bool fNeedsComma = false;
};

} // namespace qzform
