#pragma once

// An array variable as the database reads and fills it (a transfer's column, a query's list
// of values): the language opens one over the variable's data source
// (IDatabaseLanguage::OpenArray); it reads the array when first used, works on it in place
// and writes it back when it goes, only if something changed. Elements count from 1; the
// results are those of value cells (0; -2 the value is not an array that takes the
// operation, -5 a negative count, -7 an element out of range).

#include "platform/base/VTypes.h"

#include <cstdint>

namespace ulmo {
class VString;
class VValueSingle;
}
struct LanguageValue;

class ITransferArray {
public:
	virtual ~ITransferArray() = default;

	virtual int32_t GetArraySize() = 0;
	// Elements 0 to inSize, the array's kind kept.
	virtual int32_t Resize(int32_t inSize) = 0;
	// Makes the value an empty array of the kind when it is not an array of that kind yet.
	virtual int32_t EnsureArrayKind(ulmo::uBYTE inArrayKind, int32_t inWidth) = 0;
	virtual int32_t InsertElements(int32_t inPosition, int32_t inCount) = 0;
	virtual int32_t DeleteElements(int32_t inPosition, int32_t inCount) = 0;
	// The element becomes its kind's empty value.
	virtual int32_t ClearElement(int32_t inIndex) = 0;
	// An independent value of the element's kind (the caller clears it).
	virtual int32_t GetElementValue(int32_t inIndex, LanguageValue& outValue) = 0;
	// The element as a new toolkit value (the caller deletes it); with inLongsAsTimes a long
	// element counts seconds.
	virtual int32_t GetElementVValue(int32_t inIndex, ulmo::VValueSingle** outValue, bool inLongsAsTimes) = 0;
	virtual int32_t SetElementVValue(int32_t inIndex, const ulmo::VValueSingle& inValue) = 0;
	virtual int32_t SetElementString(int32_t inIndex, const ulmo::VString& inText) = 0;
};
