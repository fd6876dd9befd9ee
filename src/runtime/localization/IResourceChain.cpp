/*
 * Reads string lists out of "STR#" resources: GetResourceData supplies the bytes,
 * ParseStringListResource splits them into a big-endian 16-bit count and length-prefixed texts,
 * and GetIndexedString picks one.
 */
#include "runtime/localization/IResourceChain.h"

#include "runtime/text/MacText.h"

using namespace ulmo;

namespace {
constexpr OsType kStringListType = MakeOsType("STR#");
}

bool ParseStringListResource(const std::vector<uBYTE>& inData, std::vector<VString>& outTexts)
{
	outTexts.clear();
	if (inData.size() < 2)
		return false;
	size_t count = (size_t(inData[0]) << 8) | inData[1];
	size_t pos = 2;
	for (size_t i = 0; i < count; ++i) {
		// The first test protects the read of the length byte, the second the text behind it. For
		// 00 01 02 41 42, 2 + 1 + 2 = 5 just fits.
		if (pos >= inData.size() || pos + 1 + inData[pos] > inData.size()) {
			outTexts.clear();
			return false;
		}
		uBYTE length = inData[pos];
		VString text;
		if (!CopyMacTextToString(inData.data() + pos + 1, length, text)) {
			outTexts.clear();
			return false;
		}
		outTexts.push_back(std::move(text));
		pos += 1 + length;
	}
	return true;
}

bool IResourceChain::GetIndexedString(sLONG inList, sLONG inIndex, VString& outText) const
{
	std::vector<VString> texts;
	// Indexes start at 1; on failure outText keeps its old value.
	if (inIndex < 1 || !GetStringList(inList, texts) || size_t(inIndex) > texts.size())
		return false;
	outText = texts[size_t(inIndex) - 1];
	return true;
}

bool IResourceChain::GetStringList(sLONG inList, std::vector<VString>& outTexts) const
{
	std::vector<uBYTE> data;
	outTexts.clear();
	return GetResourceData(kStringListType, inList, data) && ParseStringListResource(data, outTexts);
}
