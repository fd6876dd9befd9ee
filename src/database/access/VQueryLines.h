#pragma once

// The criteria of a query as the query commands and editor build them: lines of a field, an
// operator, a conjunction, an optional object attribute path and a value, or one tokenized
// query formula. Adding a line drops the formula; setting a formula drops the lines.

#include "values/LanguageValue.h"
#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <vector>

namespace ulmo {
class VValueSingle;
}
class VDBQzTableProxy;

// Operators of query lines; 0 and 9 are not valid.
enum QueryOperator : ulmo::uBYTE {
	kQueryEqual = 1,
	kQueryNotEqual = 2,
	kQueryGreater = 3,
	kQueryGreaterOrEqual = 4,
	kQueryLess = 5,
	kQueryLessOrEqual = 6,
	kQueryContains = 7,
	kQueryNotContains = 8,
	kQueryKeyword = 10
};

// How a line combines with the lines before it; other codes are not valid.
enum QueryConjunction : ulmo::uBYTE {
	kQueryNone = 0,
	kQueryAnd = 1, // ignored on the first line
	kQueryOr = 2,
	kQueryExcept = 3
};

class VQueryLines {
public:
	VQueryLines() = default;
	VQueryLines(const VQueryLines& inOther);
	VQueryLines& operator=(const VQueryLines&) = delete;
	~VQueryLines();

	// Copies the value (and the path when given).
	void AddLine(VDBQzTableProxy* inTable, ulmo::sWORD inField, ulmo::uBYTE inOperator, ulmo::uBYTE inConjunction, const LanguageValue& inValue, const std::vector<ulmo::VString>* inPath);
	// 1-based. The value is a new toolkit value the caller owns (a null object gives VEmpty).
	// False, with no output changed, for an index out of range or a value without a toolkit
	// form (an object that is not null among them).
	bool GetLine(ulmo::sLONG inIndex, VDBQzTableProxy** outTable, ulmo::sWORD* outField, ulmo::uBYTE* outOperator, ulmo::uBYTE* outConjunction, std::vector<ulmo::VString>* outPath, ulmo::VValueSingle** outValue) const;
	ulmo::sLONG CountLines() const { return ulmo::sLONG(fLines.size()); }
	void Clear();
	// Adopts the handle (the same handle again changes nothing).
	void SetFormula(MemHandle inFormula);
	MemHandle GetFormula() const { return fFormula; }
	bool IsEmpty() const { return fLines.empty() && !fFormula; }

private:
	struct QueryLine {
		VDBQzTableProxy* fTable = nullptr;
		ulmo::sWORD fField = 0;
		ulmo::uBYTE fOperator = 0;
		ulmo::uBYTE fConjunction = 0;
		std::vector<ulmo::VString> fPath;
		LanguageValue fValue;
	};
	std::vector<QueryLine> fLines;
	MemHandle fFormula = nullptr;
};
