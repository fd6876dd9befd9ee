#pragma once

// The value of one list box cell as the grid works with it: a toolkit value, or, for the
// cells of object arrays, a JSON object carrying a typed value with its range, label, unit
// and lists ("valueType", "value", "min", "max", "label", "unitReference" ...).

#include "platform/base/VValue.h"

#include <cstdint>

namespace ulmo {
class VJSONObject;
class VJSONValue;
class VCompareOptions;
} // namespace ulmo
struct LanguageValue;
class VGridCellDisplayer;
class VGridFormat;
class VGridView;

// Grid value types of a cell or a column (0 none).
enum GridValueType : int32_t {
	kGridNoType = 0,
	kGridText = 1,
	kGridBoolean = 2,
	kGridInteger = 3,
	kGridLongInteger = 4,
	kGridLong8 = 5,
	kGridReal = 6,
	kGridDate = 7,
	kGridTime = 8,
	kGridPicture = 9,
	kGridBlob = 10,
	kGridColor = 11,
	kGridEvent = 12,
	kGridObject = 13,
	kGridLineDash = 14
};

// The answer of a comparison between cells that cannot be compared.
constexpr int32_t kGridCellsUnordered = -1000;

GridValueType GridValueTypeOfToolkitKind(ulmo::ValueKind inKind);
GridValueType GridValueTypeOfLanguageKind(int32_t inLanguageKind);
// The language kind a column of that type reads and writes.
int32_t LanguageKindOfGridValueType(GridValueType inType);
// The language kind a cell control takes for a toolkit kind.
int32_t LanguageKindOfToolkitKind(ulmo::ValueKind inKind);

class VGridCellValue {
public:
	// How a cell value is made from another: a JSON form always, or only when the other has one.
	enum CopyMode : int32_t { kCopyKeepForm = 0, kCopyAsObject = 1 };

	VGridCellValue() = default;
	explicit VGridCellValue(const ulmo::VValueSingle& inValue);
	// Retains the object.
	explicit VGridCellValue(ulmo::VJSONObject* inObject);
	VGridCellValue(const VGridCellValue& inOther, CopyMode inMode);
	virtual ~VGridCellValue();
	VGridCellValue(const VGridCellValue&) = delete;
	VGridCellValue& operator=(const VGridCellValue&) = delete;

	// A copy of the value, or the same JSON object shared.
	VGridCellValue* Clone() const;

	bool GetBoolean() const;
	int32_t GetLong() const;
	int64_t GetLong8() const;
	double GetReal() const;
	// Any JSON "value" as text; GetText reads it only when it is a JSON text.
	void GetString(ulmo::VString& outText) const;
	void GetText(ulmo::VString& outText) const;
	void GetTime(ulmo::VTime& outTime) const;
	void GetDuration(ulmo::VDuration& outDuration) const;
	int32_t GetUnitReference() const;
	// An event cell's label; false for any other cell.
	bool GetLabel(ulmo::VString& outLabel) const;

	ulmo::ValueKind GetKind() const;
	GridValueType GetValueType() const;
	bool IsNull() const;
	bool IsScalar() const;
	bool IsNumeric() const;
	// A toolkit value that is not null (a JSON object is not one).
	bool CanBeEvaluated() const;
	bool HasObject() const { return fObject != nullptr; }
	bool IsEmpty() const { return fValue == nullptr && fObject == nullptr; }

	// The held value or object, not a copy.
	const ulmo::VValue* GetVValue() const { return fValue; }
	const ulmo::VValueSingle* GetValueSingle() const;
	ulmo::VJSONObject* GetObject() const { return fObject; }
	// A new toolkit value of the cell's value (the caller deletes it); null when there is none.
	ulmo::VValueSingle* MakeVValue() const;
	// 0, -2 for a kind without conversion, -4 without a value.
	int32_t ToLanguageValue(LanguageValue& outCell) const;
	// Other types leave the text alone.
	void FormatForDisplay(ulmo::VString& ioText, const VGridFormat& inFormat) const;

	void SetBoolean(bool inValue);
	void SetLong(int32_t inValue);
	void SetReal(double inValue);
	void SetString(const ulmo::VString& inText);
	void SetUnitReference(int32_t inReference);
	void SetFromVValue(const ulmo::VValueSingle& inValue);
	// An empty cell value takes the value over; otherwise the value is deleted.
	void SetVValue(ulmo::VValueSingle* inValue);

	// -1, 0, 1, or kGridCellsUnordered.
	int32_t CompareTo(const VGridCellValue& inOther, const ulmo::VCompareOptions& inOptions) const;
	int32_t CompareToSameKind(const VGridCellValue& inOther, const ulmo::VCompareOptions& inOptions) const;

	// The range of a JSON cell: a date's as a string, a real's as a real, others as a long.
	// The out value is made here (the caller deletes it); false, null, without that bound.
	bool GetMin(ulmo::VValueSingle*& outValue) const;
	bool GetMax(ulmo::VValueSingle*& outValue) const;
	// False only for a long integer or real cell beyond a bound.
	bool IsInRange() const;
	// The localized message naming the bounds; false, text untouched, without any.
	bool GetRangeMessage(ulmo::VString& outText) const;
	// The entry filter the cell's displayer takes: by type and the minimum's sign for long
	// integers and reals, empty for the others.
	void GetEntryFilter(ulmo::VString& outFilter) const;
	// The lists of a JSON cell given to a displayer's list data provider: the required list
	// ("requiredList", "requiredListReference"; with "saveAs" "reference" a number cell saves
	// the reference), else the choice list ("choiceList", "choiceListReference"), and the
	// units ("unitsList", "unitsListReference"). An array becomes the provider's values in
	// the list's mode. Whether a list was applied.
	bool ApplyRequiredList(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const;
	bool ApplyChoiceList(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const;
	bool ApplyUnitsList(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const;
	// The displayer set up for the cell: its lists, its alternate button ("..." when
	// "alternateButton" is true, none otherwise) and its entry filter.
	void ConfigureDisplayer(const VGridView* inView, VGridCellDisplayer& ioDisplayer) const;
	// What ConfigureDisplayer reads, as one text: cells of equal shapes set up their
	// displayers alike.
	ulmo::VString GetDisplayerShape() const;

private:
	// The list of the provider's values mode (choice, required, units).
	bool ApplyList(const VGridView* inView, VGridCellDisplayer& ioDisplayer, int32_t inListMode) const;
	ulmo::VJSONValue GetProperty(const char* inName) const;
	bool GetBound(const char* inName, ulmo::VValueSingle*& outValue) const;
	int32_t CompareByKind(const VGridCellValue& inOther, const ulmo::VCompareOptions& inOptions) const;
	void SetJSONValue(const ulmo::VJSONValue& inValue);

	ulmo::VValueSingle* fValue = nullptr;
	ulmo::VJSONObject* fObject = nullptr;
};
