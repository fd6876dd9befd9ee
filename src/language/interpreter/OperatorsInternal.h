#pragma once

// What the operator sources share: result writers, number conversions and the rows that
// live in their own files (texts, pictures).

#include "values/LanguageValue.h"
#include "values/ValueHelpers.h"

#include <cstdint>
#include <string_view>

class VDBLanguageContext;
namespace ulmo {
class VCollator;
class VIntlMgr;
}

namespace operators {

// Settings of one operation, read once from the context.
struct OperatorSettings {
	VDBLanguageContext* fContext = nullptr;
	bool fUnicodeMode = false;
	ulmo::VIntlMgr* IntlManager() const;
};

inline void SetReal(LanguageValue& outCell, double inValue)
{
	outCell.fKind = lkReal;
	CellSet<double>(&outCell, kValueOffset, inValue);
}

inline void SetLong(LanguageValue& outCell, int32_t inValue)
{
	outCell.fKind = lkLongInteger;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

inline void SetInt64(LanguageValue& outCell, int64_t inValue)
{
	outCell.fKind = lkInt64;
	CellSet<int64_t>(&outCell, kValueOffset, inValue);
}

inline void SetTime(LanguageValue& outCell, int32_t inSeconds)
{
	outCell.fKind = lkTime;
	CellSet<int32_t>(&outCell, kValueOffset, inSeconds);
}

inline void SetBoolean(LanguageValue& outCell, bool inValue)
{
	outCell.fKind = lkBoolean;
	outCell.fPayload[0] = inValue ? 1 : 0;
}

inline bool IsNumberKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkLongInteger || inKind == lkInt64;
}

inline bool IsOperandTextKind(uBYTE inKind)
{
	return inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText;
}

// A real, long, 64-bit integer or time cell as a real.
double NumberAsReal(const LanguageValue& inCell);

// Text with text (both of kinds 2, 24, 33).
[[nodiscard]] int16_t ApplyTextOperator(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings);
// A comparison (=, #, <, >, <=, >=) of two Unicode texts, read where they are: without
// diacritics, the second text (or the first, when only it holds one) a pattern with the
// collator's wildcard. The general operator and the compiled runs both answer through it.
bool CompareUnicodeTexts(std::u16string_view inLeft, std::u16string_view inRight, uBYTE inOperator, const ulmo::VCollator& inCollator);
// A text repeated a number of times (the number on either side).
[[nodiscard]] int16_t RepeatText(const LanguageValue& inText, double inCount, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings);

// A picture moved or scaled by a number (the number on either side).
[[nodiscard]] int16_t TransformPicture(const LanguageValue& inPicture, double inAmount, uBYTE inOperator, LanguageValue& outResult);
// Two pictures combined.
[[nodiscard]] int16_t CombinePictures(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult);
// Picture "%" text: the text as a word of the picture's keywords.
[[nodiscard]] int16_t SearchPictureKeywords(const LanguageValue& inPicture, const LanguageValue& inText, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings);
// No picture, or one with nothing to draw.
bool IsPictureAbsent(const LanguageValue& inPicture);

} // namespace operators
