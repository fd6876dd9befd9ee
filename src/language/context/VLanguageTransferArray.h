/*
 * Lets database code work on a language array by passing each array operation to one embedded
 * accessor and returning its result code unchanged.
 */
#pragma once

// The database's array (ITransferArray) over a language data source: an array accessor that
// writes the array back when it goes.

#include "database/access/TransferArray.h"
#include "language/datasources/VDataSource_array.h"

class VLanguageTransferArray final : public ITransferArray {
public:
	// Being explicit, this keeps a bare source pointer from turning silently into a temporary
	// adapter, whose accessor would end with the expression.
	explicit VLanguageTransferArray(VDataSource* inSource)
		: fArray(inSource)
	{}

	// The accessor the operations go through.
	VDataSource_array& GetAccessor() { return fArray; }

	int32_t GetArraySize() override { return fArray.GetArraySize(); }
	int32_t Resize(int32_t inSize) override { return fArray.Resize(inSize); }
	int32_t EnsureArrayKind(uBYTE inArrayKind, int32_t inWidth) override { return fArray.EnsureArrayKind(inArrayKind, inWidth); }
	int32_t InsertElements(int32_t inPosition, int32_t inCount) override { return fArray.InsertElements(inPosition, inCount); }
	int32_t DeleteElements(int32_t inPosition, int32_t inCount) override { return fArray.DeleteElements(inPosition, inCount); }
	int32_t ClearElement(int32_t inIndex) override { return fArray.ClearElement(inIndex); }
	int32_t GetElementValue(int32_t inIndex, LanguageValue& outValue) override { return fArray.GetElementValue(inIndex, outValue); }
	// The accessor decides what outValue points to and who owns it; this layer neither copies nor
	// frees it.
	int32_t GetElementVValue(int32_t inIndex, ulmo::VValueSingle** outValue, bool inLongsAsTimes) override
	{
		return fArray.GetElementVValue(inIndex, outValue, inLongsAsTimes);
	}
	int32_t SetElementVValue(int32_t inIndex, const ulmo::VValueSingle& inValue) override { return fArray.SetElementVValue(inIndex, inValue); }
	int32_t SetElementString(int32_t inIndex, const ulmo::VString& inText) override { return fArray.SetElementString(inIndex, inText); }

private:
	// Held by value, so it is destroyed together with this object. The adapter's lifetime
	// therefore decides when the accessor's closing work runs.
	VDataSource_array fArray;
};
