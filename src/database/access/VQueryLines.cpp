/*
 * Stores query criteria either as lines or as one formula handle and owns the contents of both.
 * AddLine and the copy constructor take deep copies of values, GetLine converts one back into a
 * toolkit value, and Clear frees everything. The destructor relies on Clear.
 */
#include "database/access/VQueryLines.h"

#include "values/LanguageConversions.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValue.h"

using namespace ulmo;

VQueryLines::VQueryLines(const VQueryLines& inOther)
{
	for (const QueryLine& line : inOther.fLines) {
		QueryLine copy;
		copy.fTable = line.fTable;
		copy.fField = line.fField;
		copy.fOperator = line.fOperator;
		copy.fConjunction = line.fConjunction;
		copy.fPath = line.fPath;
		// Gives AssignLanguageValue a defined, empty target to write to.
		copy.fValue.fKind = lkUndefined;
		AssignLanguageValue(line.fValue, copy.fValue);
		fLines.push_back(copy);
	}
	// If duplication fails, the copy simply has no formula.
	if (inOther.fFormula && DuplicateMemHandle(inOther.fFormula, &fFormula) != 0)
		fFormula = nullptr;
}

VQueryLines::~VQueryLines()
{
	Clear();
}

void VQueryLines::AddLine(VDBQzTableProxy* inTable, sWORD inField, uBYTE inOperator, uBYTE inConjunction, const LanguageValue& inValue, const std::vector<VString>* inPath)
{
	DisposeMemHandleAndClear(&fFormula);
	QueryLine line;
	line.fTable = inTable;
	line.fField = inField;
	line.fOperator = inOperator;
	line.fConjunction = inConjunction;
	if (inPath)
		line.fPath = *inPath;
	line.fValue.fKind = lkUndefined;
	AssignLanguageValue(inValue, line.fValue);
	fLines.push_back(line);
}

bool VQueryLines::GetLine(sLONG inIndex, VDBQzTableProxy** outTable, sWORD* outField, uBYTE* outOperator, uBYTE* outConjunction, std::vector<VString>* outPath, VValueSingle** outValue) const
{
	if (inIndex < 1 || inIndex > CountLines())
		return false;
	const QueryLine& line = fLines[size_t(inIndex - 1)];
	VValueSingle* value = nullptr;
	if (line.fValue.fKind == lkObject) {
		// Only a null object has a toolkit form. The value is settled before the outputs are
		// written, so a refusal leaves them untouched.
		if (GetCellPointer(line.fValue))
			return false;
		value = new VEmpty;
	} else if (MakeVValueFromLanguageValue(line.fValue, &value) != 0 || !value) {
		return false;
	}
	*outTable = line.fTable;
	*outField = line.fField;
	*outOperator = line.fOperator;
	*outConjunction = line.fConjunction;
	if (outPath)
		*outPath = line.fPath;
	*outValue = value;
	return true;
}

void VQueryLines::Clear()
{
	DisposeMemHandleAndClear(&fFormula);
	for (QueryLine& line : fLines)
		FreeLanguageValueContents(line.fValue);
	fLines.clear();
}

void VQueryLines::SetFormula(MemHandle inFormula)
{
	if (inFormula == fFormula)
		return;
	// Disposes of the old handle too, so adopting the same handle has to be ruled out first.
	Clear();
	fFormula = inFormula;
}
