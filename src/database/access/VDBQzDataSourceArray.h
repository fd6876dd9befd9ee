#pragma once

// Language arrays as the engine's lists of values ("is in array" criteria). Two forms:
//   VDBQzDataSourceArray_cv      a copy of the language array, sorted, with one raw block of
//                                machine values for numbers, dates and durations;
//   VDBQzDataSourceArray_vvalue  a sorted vector of toolkit values.
// Each has a stream form, read back by the readers RegisterArrayOfValuesReaders installs.

#include "values/LanguageValue.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "platform/base/VValue.h"
#include "platform/engine/DBQzArrayOfValues.h"

#include <memory>
#include <string_view>
#include <vector>

namespace ulmo {
class VCollator;
class VString;
}

constexpr ulmo::OsType kArrayOfValuesCVSignature = ulmo::MakeOsType("dscv");
constexpr ulmo::OsType kArrayOfValuesVValueSignature = ulmo::MakeOsType("dsvv");

// Whether a language array of inArrayKind may serve as the value list of a field whose
// values are of inValueKind.
bool IsArrayKindCompatible(ulmo::ValueKind inValueKind, uBYTE inArrayKind);

// Whether a text can be found in a sorted list by dichotomy when it is a pattern: it holds no
// wildcard, or only one, as its last character (a prefix).
bool IsPatternCompatibleWithDichotomy(std::u16string_view inText, ulmo::UniChar inWildChar);

class VDBQzDataSourceArray_vvalue;

class VDBQzDataSourceArray_cv : public DBQzArrayOfValues {
public:
	// The array cell taken over (left undefined), texts in their Unicode form, sorted
	// ascending with the collator (which searches texts later and must outlive the list).
	// Empty for a cell that holds no array.
	VDBQzDataSourceArray_cv(LanguageValue& ioArray, ulmo::ValueKind inValueKind, ulmo::VCollator* inCollator);
	// A text array of the values of a toolkit-value list.
	VDBQzDataSourceArray_cv(const VDBQzDataSourceArray_vvalue& inValues, ulmo::ValueKind inValueKind, ulmo::VCollator* inCollator);
	// Empty, for the stream reader.
	VDBQzDataSourceArray_cv();
	~VDBQzDataSourceArray_cv() override;

	bool FindValue(const ulmo::VValueSingle& inValue, const ulmo::VCompareOptions& inOptions) const override;
	bool FindRawValue(const void* inRawValue, const ulmo::VCompareOptions& inOptions) const override;
	const void* GetFirstRawData() const override { return fRaw; }
	ulmo::sLONG GetCount() const override { return fCount; }
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream* ioStream) const override;
	ulmo::OsType GetSignature() const override { return kArrayOfValuesCVSignature; }
	bool IsPatternCompatibleWithDichotomy(ulmo::VIntlMgr* inIntlMgr) const override;

	// Rebuilds the list from its stream form: the stream's error (count 0 then).
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream* ioStream);

	ulmo::ValueKind GetValueKind() const { return fValueKind; }
	uBYTE GetArrayKind() const { return fCell.fKind; }

private:
	void Prepare();
	void Empty();
	bool FindText(const ulmo::VString& inText, const ulmo::VCompareOptions& inOptions) const;

	ulmo::ValueKind fValueKind = ulmo::VK_EMPTY;
	ulmo::sLONG fCount = 0;
	LanguageValue fCell;
	uBYTE fFlags[2] = { 0, 0 }; // has true, has false (boolean lists)
	const void* fRaw = nullptr;
	std::vector<ulmo::sLONG8> fStamps; // date lists: the stamps of midnight UTC
	std::vector<ulmo::sLONG8> fMilliseconds; // duration lists
	ulmo::VCollator* fCollator = nullptr; // text lists
	bool fHasPatterns = false; // a text holds the wildcard
};

class VDBQzDataSourceArray_vvalue : public DBQzArrayOfValues {
public:
	using Values = std::vector<std::unique_ptr<ulmo::VValueSingle>>;

	// Every element as a toolkit value (with inValueKind 9 long integers count seconds),
	// sorted ascending, case and accents significant. Empty when one element has no value.
	VDBQzDataSourceArray_vvalue(const LanguageValue& inArray, ulmo::ValueKind inValueKind);
	// The same, sorted with the manager's collation, without the duplicates of texts equal in
	// like mode (kept when inKeepAll): of two such texts, one ending with inWildChar wins over
	// one that does not; otherwise the shorter wins, an empty one losing to a pattern.
	VDBQzDataSourceArray_vvalue(const LanguageValue& inArray, ulmo::ValueKind inValueKind, bool inKeepAll, ulmo::VIntlMgr* inIntlMgr, ulmo::UniChar inWildChar);
	// Empty, for the stream reader.
	VDBQzDataSourceArray_vvalue() = default;

	bool FindValue(const ulmo::VValueSingle& inValue, const ulmo::VCompareOptions& inOptions) const override;
	bool FindRawValue(const void* inRawValue, const ulmo::VCompareOptions& inOptions) const override;
	const void* GetFirstRawData() const override { return nullptr; }
	ulmo::sLONG GetCount() const override { return ulmo::sLONG(fValues.size()); }
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream* ioStream) const override;
	ulmo::OsType GetSignature() const override { return kArrayOfValuesVValueSignature; }
	bool IsPatternCompatibleWithDichotomy(ulmo::VIntlMgr* inIntlMgr) const override;

	const ulmo::VValueSingle* GetFirstValue() const { return fValues.empty() ? nullptr : fValues.front().get(); }
	const ulmo::VValueSingle* GetLastValue() const { return fValues.empty() ? nullptr : fValues.back().get(); }
	const Values& GetValues() const { return fValues; }
	// Searches with the default collation: exact (case and accents significant), or the
	// value beginning with an element, or in like mode (not significant), or both.
	bool FindValueEx(const ulmo::VValueSingle& inValue, bool inBeginsWith, bool inLike) const;
	bool FindRawValueEx(const void* inRawValue, bool inBeginsWith, bool inLike) const;

	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream* ioStream);

private:
	static bool Convert(const LanguageValue& inArray, ulmo::ValueKind inValueKind, Values& outValues);

	Values fValues;
};

// The stream readers, as the engine calls them: a new list or null with *outError.
// A list of the kind read from the stream, or null with the error.
template <class List>
DBQzArrayOfValues* ReadArrayOfValuesOfKind(ulmo::VStream* ioStream, ulmo::VError* outError)
{
	ulmo::VError err = ioStream ? ioStream->GetLastError() : ulmo::VE_INVALID_PARAMETER;
	List* list = nullptr;
	if (err == ulmo::VE_OK) {
		list = new List;
		err = list->ReadFromStream(ioStream);
		if (err != ulmo::VE_OK) {
			list->Release();
			list = nullptr;
		}
	}
	if (outError)
		*outError = err;
	return list;
}

DBQzArrayOfValues* ReadArrayOfValuesCV(void* inUnused, ulmo::VStream* ioStream, ulmo::VError* outError);
DBQzArrayOfValues* ReadArrayOfValuesVValue(void* inUnused, ulmo::VStream* ioStream, ulmo::VError* outError);
// Registers both readers with the engine (start-up).
void RegisterArrayOfValuesReaders();
