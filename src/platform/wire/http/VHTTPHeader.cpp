#include "platform/wire/http/VHTTPHeader.h"

#include "platform/base/VURLEscapes.h"

#include <algorithm>

namespace ulmo {

namespace {

char LowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool HasBreakingByte(std::string_view inText)
{
	return inText.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

bool EqualsNoCase(std::string_view inA, std::string_view inB)
{
	if (inA.size() != inB.size())
		return false;
	for (size_t i = 0; i < inA.size(); ++i)
		if (LowerASCII(inA[i]) != LowerASCII(inB[i]))
			return false;
	return true;
}

bool BeginsWithNoCase(std::string_view inText, std::string_view inPrefix)
{
	return inText.size() >= inPrefix.size() && EqualsNoCase(inText.substr(0, inPrefix.size()), inPrefix);
}

size_t FindNoCase(std::string_view inText, std::string_view inPattern)
{
	if (inPattern.empty())
		return 0;
	auto found = std::search(inText.begin(), inText.end(), inPattern.begin(), inPattern.end(), [](char a, char b) { return LowerASCII(a) == LowerASCII(b); });
	return found == inText.end() ? std::string_view::npos : size_t(found - inText.begin());
}

std::string_view TrimSpaces(std::string_view inText)
{
	while (!inText.empty() && (inText.front() == ' ' || inText.front() == '\t'))
		inText.remove_prefix(1);
	while (!inText.empty() && (inText.back() == ' ' || inText.back() == '\t'))
		inText.remove_suffix(1);
	return inText;
}

bool DecodeURLComponent(std::string_view inText, std::string& outDecoded, bool inPlusIsSpace)
{
	if (!inPlusIsSpace)
		return PercentDecode(inText, outDecoded, true);
	std::string spaced(inText);
	for (char& c : spaced)
		if (c == '+')
			c = ' ';
	return PercentDecode(spaced, outDecoded, true);
}

bool GetHeaderParameter(std::string_view inHeaderValue, std::string_view inName, std::string& outValue)
{
	size_t pos = inHeaderValue.find(';');
	while (pos != std::string_view::npos) {
		std::string_view rest = inHeaderValue.substr(pos + 1);
		size_t next = rest.find(';');
		std::string_view item = TrimSpaces(rest.substr(0, next));
		size_t equal = item.find('=');
		if (equal != std::string_view::npos && EqualsNoCase(TrimSpaces(item.substr(0, equal)), inName)) {
			std::string_view value = TrimSpaces(item.substr(equal + 1));
			if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
				value = value.substr(1, value.size() - 2);
			outValue.assign(value);
			return true;
		}
		pos = next == std::string_view::npos ? next : pos + 1 + next;
	}
	return false;
}

bool VHTTPHeader::IsValidName(std::string_view inName)
{
	if (inName.empty() || HasBreakingByte(inName))
		return false;
	return inName.find_first_of(": \t") == std::string_view::npos;
}

bool VHTTPHeader::IsValidValue(std::string_view inValue) { return !HasBreakingByte(inValue); }

bool VHTTPHeader::SetHeaderValue(std::string_view inName, std::string_view inValue, bool inReplace)
{
	if (!IsValidName(inName) || !IsValidValue(inValue))
		return false;
	if (inReplace) {
		auto first = std::find_if(fFields.begin(), fFields.end(), [&](const Field& f) { return EqualsNoCase(f.first, inName); });
		if (first != fFields.end()) {
			first->second.assign(TrimSpaces(inValue));
			fFields.erase(std::remove_if(first + 1, fFields.end(), [&](const Field& f) { return EqualsNoCase(f.first, inName); }), fFields.end());
			return true;
		}
	}
	fFields.emplace_back(std::string(inName), std::string(TrimSpaces(inValue)));
	return true;
}

bool VHTTPHeader::GetHeaderValue(std::string_view inName, std::string& outValue) const
{
	for (const Field& field : fFields) {
		if (EqualsNoCase(field.first, inName)) {
			outValue = field.second;
			return true;
		}
	}
	return false;
}

bool VHTTPHeader::IsHeaderSet(std::string_view inName) const
{
	return std::any_of(fFields.begin(), fFields.end(), [&](const Field& f) { return EqualsNoCase(f.first, inName); });
}

void VHTTPHeader::RemoveHeader(std::string_view inName)
{
	fFields.erase(std::remove_if(fFields.begin(), fFields.end(), [&](const Field& f) { return EqualsNoCase(f.first, inName); }), fFields.end());
}

std::string VHTTPHeader::ToString() const
{
	std::string text;
	for (const Field& field : fFields) {
		text += field.first;
		text += ": ";
		text += field.second;
		text += "\r\n";
	}
	return text;
}

bool VHTTPHeader::FromString(std::string_view inText)
{
	std::vector<Field> parsed;
	size_t start = 0;
	while (start < inText.size()) {
		size_t end = inText.find('\n', start);
		std::string_view line = inText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
		start = end == std::string_view::npos ? inText.size() : end + 1;
		if (!line.empty() && line.back() == '\r')
			line.remove_suffix(1);
		if (line.empty())
			continue;
		if ((line.front() == ' ' || line.front() == '\t') && !parsed.empty()) {
			parsed.back().second += ' ';
			parsed.back().second.append(TrimSpaces(line));
			continue;
		}
		size_t colon = line.find(':');
		if (colon == std::string_view::npos)
			return false;
		std::string_view name = TrimSpaces(line.substr(0, colon));
		std::string_view value = TrimSpaces(line.substr(colon + 1));
		if (!IsValidName(name) || !IsValidValue(value))
			return false;
		parsed.emplace_back(std::string(name), std::string(value));
	}
	for (Field& field : parsed)
		fFields.push_back(std::move(field));
	return true;
}

} // namespace ulmo
