#pragma once

// The criteria a selection is sorted by: lines of a field or of a formula, each ascending
// or descending, in key order. Formula lines own their token handles; a copied list owns
// copies of them.

#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <vector>

class VDBQzTableProxy;
class VQzDatabase;

class VSortLines {
public:
	VSortLines() = default;
	VSortLines(const VSortLines& inOther);
	VSortLines& operator=(const VSortLines& inOther);
	~VSortLines() = default;

	// Positions count from 1; a position out of range appends. Pictures, BLOBs, subtables
	// and field 0 are refused (false).
	bool AddField(VDBQzTableProxy* inTable, ulmo::sWORD inField, ulmo::uBYTE inDirection, ulmo::sLONG inPosition);
	bool AddFieldWithTitle(VDBQzTableProxy* inTable, ulmo::sWORD inField, ulmo::uBYTE inDirection, const ulmo::VString& inTitle, ulmo::sLONG inPosition);
	// Takes the handle (disposed of in every case; the list keeps a copy). A formula that
	// only names a field adds a field line.
	bool AddFormula(VQzDatabase* inDatabase, MemHandle inFormula, ulmo::uBYTE inDirection, ulmo::sLONG inPosition);
	// Takes the handle as AddFormula does.
	bool SetFormula(ulmo::sLONG inPosition, VQzDatabase* inDatabase, MemHandle inFormula);
	void Remove(ulmo::sLONG inPosition);
	void Clear();

	ulmo::sLONG CountLines() const { return ulmo::sLONG(fLines.size()); }
	// The line's own formula handle (not a copy); an empty line out of range.
	bool GetLine(ulmo::sLONG inPosition, VDBQzTableProxy** outTable, ulmo::sWORD* outField, MemHandle* outFormula, ulmo::uBYTE* outDirection, ulmo::VString* outDatabaseName, ulmo::VString* outTitle = nullptr) const;
	// A formula the caller owns: a copy of a formula line's, or one naming a field line's
	// field (in the host database).
	bool GetFormula(ulmo::sLONG inPosition, VQzDatabase** outDatabase, MemHandle* outFormula) const;
	bool GetDirection(ulmo::sLONG inPosition, ulmo::uBYTE* outDirection) const;
	bool SetDirection(ulmo::sLONG inPosition, ulmo::uBYTE inDirection);
	void SetLastDirection(ulmo::uBYTE inDirection);
	// Position of the first field line of that field, -1 when none.
	ulmo::sLONG FindField(const VDBQzTableProxy* inTable, ulmo::sWORD inField) const;
	bool HasFormula() const;
	bool IsAllFieldsOf(const VDBQzTableProxy* inTable) const;

	ulmo::uBYTE GetFlag() const { return fFlag; }
	void SetFlag(ulmo::uBYTE inFlag) { fFlag = inFlag; }

private:
	struct SortLine {
		SortLine() = default;
		SortLine(const SortLine& inOther);
		SortLine& operator=(const SortLine& inOther);
		~SortLine();

		bool IsFormula() const { return fFormula != nullptr; }

		ulmo::VString fDatabaseName;
		MemHandle fFormula = nullptr;
		VDBQzTableProxy* fTable = nullptr;
		ulmo::VString fTitle;
		ulmo::sWORD fField = 0;
		ulmo::uBYTE fDirection = 1; // 1 ascending, 0 descending
	};

	bool Insert(const SortLine& inLine, ulmo::sLONG inPosition);
	bool InRange(ulmo::sLONG inPosition) const { return inPosition >= 1 && inPosition <= CountLines(); }

	std::vector<SortLine> fLines;
	ulmo::uBYTE fFlag = 0;
};
