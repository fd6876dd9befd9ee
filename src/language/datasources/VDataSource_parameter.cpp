/*
 * Reads and writes a parameter directly in the cells of the running method's frame. Each access
 * looks the cell up again through GetFrameParameterCell, since the frame owns the cells and the
 * source keeps only the frame and the number. The cell's fMode decides how a write behaves: 0 lets
 * the kind change, while the 1 set by a declaration fixes it.
 */
#include "language/datasources/VDataSource_parameter.h"

#include "language/interpreter/calcblock.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageConversions.h"

LanguageValue* GetFrameParameterCell(calcblock* inFrame, int32_t inNumber)
{
	// With a parameter count of 2, numbers 0 to 2 pass, and number 2 needs a handle of at least
	// three cells.
	if (!inFrame || inNumber < 0 || inNumber > inFrame->GetParameterCount())
		return nullptr;
	MemHandle cells = reinterpret_cast<MemHandle>(inFrame->GetParameters());
	if (!cells || !*cells || GetMemHandleSize(cells) < int32_t((inNumber + 1) * sizeof(LanguageValue)))
		return nullptr;
	return &reinterpret_cast<LanguageValue*>(*cells)[inNumber];
}

int32_t DeclareParameterCellKind(LanguageValue* ioCell, uBYTE inKind, int16_t inLength)
{
	if (IsArrayKind(inKind))
		return kDsBadArgument;
	if (!ioCell)
		return kDsNoValue;
	bool differs = ioCell->fKind != inKind;
	// Fixed-width texts of different widths count as different kinds: a cell of width 10 declared
	// with 20 is converted, one declared with 10 only gets its mark.
	if (!differs && inKind == lkFixedPascalText)
		differs = CellGet<int16_t>(ioCell, kFixedWidthOffset) != inLength;
	if (differs) {
		LanguageValue converted;
		converted.fKind = lkUndefined;
		if (!ConvertLanguageValueToKind(*ioCell, converted, inKind, inLength, kConvertNumbersAndBooleans)) {
			ClearLanguageValue(converted);
			if (InitLanguageValue(inKind, inLength, converted) != kLvOK)
				return kDsNoMemory;
		}
		ClearLanguageValue(*ioCell);
		// The contents move into the cell, so the temporary is not cleared afterwards.
		CopyLanguageValue(converted, *ioCell);
	}
	ioCell->fMode = 1;
	return kDsOK;
}

LanguageValue* VDataSource_parameter::GetCell() const
{
	return GetFrameParameterCell(fFrame, fNumber);
}

int32_t VDataSource_parameter::DeclareKind(uBYTE inKind, int16_t inLength)
{
	return DeclareParameterCellKind(GetCell(), inKind, inLength);
}

MemHandle VDataSource_parameter::MakeFormula()
{
	VQzFormulaBuilder builder;
	if (!builder.AppendParameterToken(int16_t(fNumber)))
		return nullptr;
	return builder.MakeFormulaHandle();
}

int32_t VDataSource_parameter::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	LanguageValue* cell = GetCell();
	if (!cell)
		return kDsNoValue;
	if (!AssignLanguageValue(*cell, outCell))
		return kDsNoMemory;
	outCell.fMode = 0;
	return kDsOK;
}

int32_t VDataSource_parameter::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	LanguageValue* cell = GetCell();
	if (!cell) {
		if (inMode & kHandOver)
			ClearLanguageValue(ioCell);
		return kDsNoValue;
	}
	// The mark belongs to the parameter, not to the value, so it is put back after the store
	// whatever the result.
	uBYTE mark = cell->fMode;
	int32_t result = StoreLanguageValue(*cell, ioCell, mark == 0, inMode);
	cell->fMode = mark;
	return result;
}

bool VDataSource_parameter::CanChangeKind()
{
	LanguageValue* cell = GetCell();
	return cell && cell->fMode == 0;
}

VDBLanguageContext* VDataSource_parameter::GetLanguageContext()
{
	return fFrame ? fFrame->GetLanguageContext() : nullptr;
}
