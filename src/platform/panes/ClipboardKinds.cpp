/*
 * Turns the scrap's text and bytes into what the display clipboard holds, and back. Text goes
 * through its own pair of functions, which only change line ends and encoding. Other kinds are
 * looked up in one table: a kind in it passes its bytes unchanged, and a kind outside it gets a
 * private type and a byte count in front. Writing and reading ask the same table, so both agree on
 * whether the count is there.
 */
#include "platform/panes/ClipboardKinds.h"

#include <algorithm>

namespace ulmo {

namespace {

// The kinds other programs know under common types, their bytes as they are.
struct CommonKind {
	const char* fKind;
	std::vector<std::string> fTypes;
};

const std::vector<CommonKind>& CommonKinds()
{
	static const std::vector<CommonKind> kinds = {
		{ "PICT", { "image/png", "image/jpeg" } },
		{ "public.rtf", { "text/rtf", "application/rtf" } },
		{ "public.file-url", { "text/uri-list" } },
	};
	return kinds;
}

const CommonKind* FindCommonKind(const std::string& inKind)
{
	const auto& kinds = CommonKinds();
	auto found = std::find_if(kinds.begin(), kinds.end(), [&](const CommonKind& kind) { return inKind == kind.fKind; });
	// The pointer leads into the static table, which is never changed after it is built, so it
	// stays valid.
	return found == kinds.end() ? nullptr : &*found;
}

constexpr size_t kCountSize = 4;

} // namespace

std::string ClipboardTextOf(const VString& inText)
{
	const std::string text = inText.ToUTF8();
	std::string out;
	out.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] != '\r') {
			out += text[i];
			continue;
		}
		// A CR LF pair gives one LF: "a\r\nb\r" becomes "a\nb\n". An LF with no CR before it is
		// copied as it is.
		out += '\n';
		if (i + 1 < text.size() && text[i + 1] == '\n')
			++i;
	}
	return out;
}

VString ScrapTextOf(const std::string& inUTF8)
{
	std::string out;
	out.reserve(inUTF8.size());
	for (size_t i = 0; i < inUTF8.size(); ++i) {
		if (inUTF8[i] == '\n') {
			out += '\r';
			continue;
		}
		out += inUTF8[i];
		if (inUTF8[i] == '\r' && i + 1 < inUTF8.size() && inUTF8[i + 1] == '\n')
			++i;
	}
	VString text;
	text.FromUTF8(out);
	return text;
}

std::vector<std::string> ClipboardTypesOfKind(const std::string& inKind)
{
	if (const CommonKind* common = FindCommonKind(inKind))
		return common->fTypes;
	return { "application/x-qz-" + inKind };
}

std::string ClipboardBytesOf(const std::string& inKind, const std::vector<uint8_t>& inBytes)
{
	std::string out;
	if (!FindCommonKind(inKind)) {
		// Three bytes are written as 03 00 00 00 and then the bytes themselves.
		const uint32_t count = uint32_t(inBytes.size());
		for (size_t i = 0; i < kCountSize; ++i)
			out += char((count >> (8 * i)) & 0xFF);
	}
	out.append(inBytes.begin(), inBytes.end());
	return out;
}

bool ScrapBytesOf(const std::string& inKind, const std::string& inBytes, std::vector<uint8_t>& outBytes)
{
	outBytes.clear();
	if (FindCommonKind(inKind)) {
		outBytes.assign(inBytes.begin(), inBytes.end());
		return true;
	}
	if (inBytes.size() < kCountSize)
		return false;
	uint32_t count = 0;
	// The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended into the higher
	// bytes of the count.
	for (size_t i = 0; i < kCountSize; ++i)
		count |= uint32_t(uint8_t(inBytes[i])) << (8 * i);
	// The size check above keeps this subtraction from going below zero. Bytes past the count are
	// dropped: 10 bytes with a count of 3 give those at 4 to 6.
	if (count > inBytes.size() - kCountSize)
		return false;
	outBytes.assign(inBytes.begin() + kCountSize, inBytes.begin() + kCountSize + count);
	return true;
}

} // namespace ulmo
