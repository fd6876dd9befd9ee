#pragma once

// Sample values of every kind for the value and array tests, and a content comparison that
// does not depend on the code under test sharing or copying storage.

#include "values/VQzPointer.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "platform/base/VInlineString.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A reference-counted object standing for JSON objects and collections.
class TestObject : public ulmo::IRefCountable {
public:
	explicit TestObject(int inId)
		: fId(inId)
	{}
	int fId;
};

inline MemHandle HandleWithBytes(const std::string& inBytes)
{
	MemHandle h = NewMemHandle(int32_t(inBytes.size()));
	if (!inBytes.empty())
		std::memcpy(*h, inBytes.data(), inBytes.size());
	return h;
}

inline std::string HandleByteString(MemHandle inHandle)
{
	return inHandle ? std::string(*inHandle, size_t(GetMemHandleSize(inHandle))) : std::string();
}

inline void MakeTextHandleCell(LanguageValue& outCell, const std::string& inBytes)
{
	outCell.fKind = lkTextHandle;
	std::memset(outCell.fPayload, 0, 10);
	SetTextHandlePayload(inBytes.empty() ? nullptr : HandleWithBytes(inBytes), CellBytes(outCell) + kTextLengthOffset);
}

inline void MakeUnicodeCell(LanguageValue& outCell, const char* inUTF8)
{
	SetLanguageValueFromString(ulmo::VString(inUTF8), outCell);
}

inline void MakePascalCell(LanguageValue& outCell, const std::string& inBytes)
{
	outCell.fKind = lkPascalText;
	outCell.fPayload[0] = uBYTE(inBytes.size());
	std::memcpy(outCell.fPayload + 1, inBytes.data(), inBytes.size());
}

inline void MakeLongCell(LanguageValue& outCell, int32_t inValue)
{
	outCell.fKind = lkLongInteger;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

inline void MakeRealCell(LanguageValue& outCell, double inValue)
{
	outCell.fKind = lkReal;
	CellSet<double>(&outCell, kValueOffset, inValue);
}

// Text of any text kind (Mac texts through the Roman table), for comparisons.
inline std::string SampleCellText(const LanguageValue& inCell)
{
	ulmo::VString text;
	LanguageValueToString(inCell, text);
	return text.ToUTF8();
}

// Fills a cell with a characteristic value of the kind; the variant changes the value.
void MakeSampleValue(uBYTE inKind, int inVariant, LanguageValue& outCell, std::vector<ulmo::VRefPtr<TestObject>>* ioObjects = nullptr);
// Compares two cells by content, whatever storage they use.
bool SameContent(const LanguageValue& inA, const LanguageValue& inB);
std::string DescribeCell(const LanguageValue& inCell);

// Every kind the tests make, reserved kinds aside.
inline const std::vector<uBYTE>& AllValueKinds()
{
	static const std::vector<uBYTE> kinds = { 0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 30, 31, 32, 33, 34, 38, 39, 40, 41, 42, 255 };
	return kinds;
}

// Every array kind with elements.
inline const std::vector<uBYTE>& AllArrayKinds()
{
	static const std::vector<uBYTE> kinds = { 14, 15, 16, 17, 18, 19, 21, 22, 26, 31, 32, 34, 39, 41 };
	return kinds;
}

// An element of an array kind as a value (variant changes it).
void MakeSampleElement(uBYTE inArrayKind, int inVariant, LanguageValue& outCell, std::vector<ulmo::VRefPtr<TestObject>>* ioObjects = nullptr);
