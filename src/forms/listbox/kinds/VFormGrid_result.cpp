// Query results loaded into a list box: the list box shaped to the result's columns and rows,
// then each value stored into its column's array.

#include "forms/context/VFormContext.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/base/VBlob.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValue.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

// The levels the first column shows in the hierarchical display; 1 outside it.
int32_t FirstColumnLevels(const VGridView& inGrid)
{
	// In the hierarchical display one grid column stands for several columns of the language, one
	// for each level, so the callers need this count to turn one numbering into the other.
	if (!inGrid.IsHierarchical() || inGrid.GetColumnCount() == 0)
		return 1;
	const VGridData* data = inGrid.GetGridColumn(1)->GetData();
	return data && data->GetDataKind() == kGridDataArray ? std::max(1, data->GetLevelCount()) : 1;
}

// Every level array of a source (a column's, a row style's) sized to the rows.
void ResizeDataArrays(VGridData* inData, int32_t inRows)
{
	// A null source or one that is not made of arrays fails the cast and is left alone, so callers
	// can pass whatever a column or style holds.
	if (auto* arrays = dynamic_cast<VGridDataArray*>(inData)) {
		(void)arrays->ResizeArrays(inRows);
		arrays->NotifyDataChanged();
	}
}

// A variable of the kind made for a result column, marked as such.
VGridVariable* NewResultVariable(const VFormGrid& inGrid, uint8_t inKind, bool inArray)
{
	VRefPtr<VDataSource> source(inGrid.MakeDynamicVariable(inKind, inArray), false);
	auto* variable = new VGridVariable(source.Get());
	variable->SetResultVariable(true);
	return variable;
}

// The picture a BLOB's bytes make when a codec reads them.
bool BlobAsPicture(const VValueSingle& inValue, VPicture& outPicture)
{
	if (inValue.GetValueKind() != VK_BLOB || inValue.IsNull())
		return false;
	const auto& blob = static_cast<const VBlob&>(inValue);
	const VSize size = blob.GetSize();
	if (size == 0)
		return false;
	VBlobWithPtr bytes;
	const auto* direct = dynamic_cast<const VBlobWithPtr*>(&blob);
	// The codec needs contiguous bytes. A BLOB that cannot give a pointer to its own is copied
	// into a local one first, and a failed copy means no picture.
	if (!direct) {
		if (bytes.SetSize(size) != VE_OK || blob.GetData(bytes.GetDataPtr(), size) != VE_OK)
			return false;
		direct = &bytes;
	}
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(direct->GetDataPtr(), size);
	sLONG width = 0, height = 0;
	// A decoder that claims the bytes is not enough: the dimensions must be readable too, else the
	// value goes on to be treated as an ordinary BLOB.
	if (!codec || codec->ReadDimensions(direct->GetDataPtr(), size, width, height) != VE_OK)
		return false;
	outPicture.EncapsulateBlob(direct->GetDataPtr(), size);
	return true;
}

} // namespace

// Fits the list box to a result by adding columns when it has too few and hiding or emptying them
// when it has too many, then sizes the arrays to the rows. It answers false, with nothing changed,
// when there is no grid or the reference designates another list box. Negative counts are taken as
// zero.
bool VFormGrid::SetResultColumnsAndRows(int32_t inColumns, int32_t inRows, const VFormObjectRef* inRef, const IGridResultDescription* inDescription)
{
	VGridView* grid = GetGridView();
	if (!grid || !DesignatesListBox(inRef))
		return false;
	const int32_t wanted = std::max(0, inColumns);
	const int32_t rows = std::max(0, inRows);
	// The arrays still open from an earlier result are written back before their columns are
	// resized. Emptying the list also forgets which were filled, so the new result may choose the
	// array kinds again.
	FlushResultArrays();
	// Columns that an earlier, narrower result hid come back into sight before the count is
	// compared.
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i)
		grid->SetColumnVisible(i, true, false);
	const int32_t gridColumns = grid->GetColumnCount();
	const int32_t levels = FirstColumnLevels(*grid);
	// Three grid columns whose first shows two levels make 3 + 2 - 1 = 4 language columns.
	const int32_t languageColumns = gridColumns + levels - 1;

	if (languageColumns < wanted) {
		std::vector<VString> taken;
		// The new columns go after the existing ones. With three grid columns standing for four
		// language columns and six wanted, the loop runs from 4 to 3 + 6 - 4 = 5 and adds two.
		for (int32_t e = gridColumns + 1; e <= gridColumns + wanted - languageColumns; ++e) {
			VString columnName("sql_column"), headerName("sql_header"), footerName("sql_footer");
			columnName.AppendLong(e);
			headerName.AppendLong(e);
			footerName.AppendLong(e);
			MakeUniqueItemName(columnName, taken);
			MakeUniqueItemName(headerName, taken);
			MakeUniqueItemName(footerName, taken);
			VRefPtr<VGridDataArray> data(MakeEmptyArrayData(), false);
			VRefPtr<VGridVariable> array(NewResultVariable(*this, lkTextArray, true), false);
			data->AddLevel(array.Get());
			VRefPtr<VGridVariable> header(NewResultVariable(*this, lkLongInteger, false), false);
			VRefPtr<VGridVariable> footer(NewResultVariable(*this, lkReal, false), false);
			// A refused insertion ends the adding but keeps the columns already made; the sizing
			// below goes by the count the grid then has.
			if (!InsertDefaultColumn(e, columnName, headerName, footerName, data.Get(), header->GetSource(), footer->GetSource(), inRef))
				break;
			VGridColumn* column = grid->GetGridColumn(e);
			// The insertion received only the sources of the header and footer, so the variables
			// the column itself holds are marked here.
			column->GetHeader()->GetVariable()->SetResultVariable(true);
			column->GetFooter()->GetVariable()->SetResultVariable(true);
		}
	} else if (wanted < languageColumns) {
		// Fewer columns than levels means that the result ends inside the first column.
		// ReplaceLevel counts levels from 0, so with three levels and one wanted it is called for
		// 2 and then 1.
		if (wanted < levels) {
			// The first column keeps its first levels; the other columns go out of sight.
			if (auto* first = dynamic_cast<VGridDataArray*>(grid->GetGridColumn(1)->GetData()))
				for (int32_t level = first->GetLevelCount(); level > wanted; --level)
					first->ReplaceLevel(VString(), kGridProcessScope, level - 1);
			for (int32_t i = 2; i <= gridColumns; ++i)
				grid->SetColumnVisible(i, false, false);
		} else {
			for (int32_t i = wanted + 1; i <= gridColumns; ++i)
				grid->SetColumnVisible(i, false, false);
		}
	}

	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		// Hidden columns are sized along with the visible ones, so a later wider result finds
		// their arrays at the same length as the others.
		ResizeDataArrays(column->GetData(), rows);
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			ResizeDataArrays(column->GetStyleSources().Get(kind), rows);
		const int32_t titled = i - levels + 1;
		if (inDescription && titled >= 1 && i <= wanted)
			grid->GetGridHeader(titled)->SetTitle(inDescription->GetResultColumnName(i));
	}
	// The row styles of the list box and its row control array.
	for (size_t kind = 0; kind < VGridStyleSources::kViewCount; ++kind)
		ResizeDataArrays(grid->GetStyleSources().Get(kind), rows);
	SetRowCount(rows);
	Invalidate();
	return true;
}

// Stores one value, converting it or changing the array's kind where needed.
// SetResultColumnsAndRows must have sized the arrays before, because a row outside the array is
// ignored. The values stay in the open array until FlushResultArrays.
void VFormGrid::SetResultCell(int32_t inColumn, int32_t inRow, VValueSingle* inValue, const VFormObjectRef* inRef, bool inDeleteValue)
{
	// Declared ahead of the first return, so a value handed over for deletion is deleted on each
	// way out, including the ones that store nothing.
	struct DeleteAtEnd {
		VValueSingle* fValue;
		bool fDelete;
		~DeleteAtEnd()
		{
			if (fDelete)
				delete fValue;
		}
	} atEnd{ inValue, inDeleteValue };
	if (!DesignatesListBox(inRef))
		return;
	VDataSource* source = GetColumnArraySource(inColumn);
	if (!source)
		return;
	// The column's array stays open while the result loads: one read of it, one write back.
	auto kept = std::find_if(fResultArrays.begin(), fResultArrays.end(), [&](const auto& inKept) { return inKept.first->GetDataSource() == source; });
	if (kept == fResultArrays.end()) {
		fResultArrays.emplace_back(std::make_unique<VDataSource_array>(source), false);
		// The append makes the iterator found above unusable, so it is taken again.
		kept = fResultArrays.end() - 1;
	}
	VDataSource_array& array = *kept->first;
	if (!array.IsArray() || !array.IsValidIndex(inRow))
		return;
	// A null resets its element and returns before the array is marked filled. A column that
	// begins with nulls can therefore still take its kind from the first real value.
	if (!inValue || inValue->IsNull()) {
		(void)array.ResetElement(inRow);
		return;
	}
	// Only the first value of the result an array takes may change the array's kind.
	const bool filled = kept->second;
	// Gives the array another element kind at its present size. It refuses once a value of the
	// result is stored, since the earlier rows were written in the present kind, and it checks
	// that the array really accepts the new kind afterwards.
	const auto remake = [&](uBYTE inArrayKind) {
		if (filled)
			return false;
		const int32_t size = array.GetArraySize();
		return array.Resize(size, GetElementKindForArrayKind(inArrayKind), 0, true) == kDsOK && array.AcceptsElementKind(GetElementKindForArrayKind(inArrayKind));
	};
	bool stored = false;
	VPicture picture;
	// BLOB bytes that read as a picture are stored as a picture or not at all; there is no second
	// attempt to store them as a BLOB.
	if (BlobAsPicture(*inValue, picture)) {
		if (array.AcceptsElementKind(lkPicture) || remake(lkPictureArray))
			stored = array.SetElementPicture(inRow, picture) == kDsOK;
	} else {
		StLanguageValue converted;
		if (SetLanguageValueFromVValue(*inValue, *converted) != 0)
			return;
		const uBYTE kind = converted->fKind;
		uBYTE arrayKind = 0;
		// The array's own kind is kept whenever it accepts the value. Otherwise an unfilled array
		// is remade, and a filled one has the value converted. An unfilled array also gets the
		// conversion when no array kind exists for the value's kind.
		if (array.AcceptsElementKind(kind))
			stored = array.SetElementValue(inRow, *converted) == kDsOK;
		else if (!filled && GetArrayKindForValueKind(kind, 0, &arrayKind)) {
			if (remake(arrayKind))
				stored = array.SetElementValue(inRow, *converted) == kDsOK;
		} else {
			// Once the result has filled the array, a value of another kind takes the
			// array's: its text in a text array, else the language's conversion.
			const uBYTE current = array.GetValueKind(nullptr);
			switch (current) {
				case lkTextArray:
				case lkUnicodeTextArray:
				case lkFixedTextArray: {
					VString text;
					inValue->GetString(text);
					stored = array.SetElementString(inRow, text) == kDsOK;
					break;
				}
				case lkRealArray: stored = array.SetElementReal(inRow, inValue->GetReal()) == kDsOK; break;
				case lkIntegerArray:
				case lkLongArray:
				case lkInt64Array: stored = array.SetElementLong8(inRow, inValue->GetLong8()) == kDsOK; break;
				case lkBooleanArray: stored = array.SetElementBoolean(inRow, inValue->GetBoolean()) == kDsOK; break;
				default: {
					StLanguageValue target;
					stored = ConvertLanguageValueToKind(*converted, *target, GetElementKindForArrayKind(current), 0, kConvertNumbersAndBooleans) &&
						array.SetElementValue(inRow, *target) == kDsOK;
				}
			}
		}
	}
	// Only a successful store settles the kind. After a failed one the next value may still remake
	// the array.
	if (stored)
		kept->second = true;
}

void VFormGrid::FlushResultArrays()
{
	for (auto& kept : fResultArrays)
		(void)kept.first->Flush();
	fResultArrays.clear();
}

// Turns a language column into a grid column and a level. With three levels, columns 1 to 3 are
// levels 0 to 2 of the first grid column, and column 4 is level 0 of grid column 4 - 3 + 1 = 2.
// Null when the grid has no such column or its data is not made of arrays.
VDataSource* VFormGrid_Array::GetColumnArraySource(int32_t inColumn) const
{
	const VGridView* grid = GetGridView();
	if (!grid || inColumn < 1)
		return nullptr;
	const int32_t levels = IsHierarchicalDisplay() ? FirstColumnLevels(*grid) : 1;
	const VGridColumn* column = grid->GetGridColumn(inColumn <= levels ? 1 : inColumn - levels + 1);
	const auto* data = column ? dynamic_cast<const VGridDataArray*>(column->GetData()) : nullptr;
	if (!data)
		return nullptr;
	return data->GetDataSource(inColumn <= levels ? inColumn - 1 : 0);
}
