#pragma once

// How a selection is ordered: fields (an attribute path of an object field too) and language
// expressions, each ascending or descending, the selection's own order breaking ties. With
// fields only it is one ORDER BY over the selection joined with the table; with an
// expression the keys are computed first, record by record, then sorted in C++ with the
// same comparisons (null first, texts through the database's collator).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

#include <string>
#include <vector>

class CDBQzBaseContext;
class CDBQzField;
class CDBQzSelection;
class CDBQzTable;
class DBQzLanguageExpression;

class CDBQzSortingCriteria : public ulmo::IRefCountable {
public:
	explicit CDBQzSortingCriteria(CDBQzTable* inTable);
	~CDBQzSortingCriteria() override;
	CDBQzSortingCriteria(const CDBQzSortingCriteria&) = delete;
	CDBQzSortingCriteria& operator=(const CDBQzSortingCriteria&) = delete;

	CDBQzTable* GetTable() const { return fTable.Get(); }
	size_t GetCount() const { return fCriteria.size(); }
	// No expression among the criteria.
	bool IsSimple() const;

	// A field of the table; inPath (may be null or empty) a dotted attribute path of an
	// object field, usable only in sorts without expressions.
	[[nodiscard]] ulmo::VError AddField(CDBQzField* inField, const ulmo::VString* inPath, bool inAscending);
	// Retains the expression; the text only names it.
	[[nodiscard]] ulmo::VError AddExpression(DBQzLanguageExpression* inExpression, const ulmo::VString* inText, bool inAscending);

	// Reorders the selection; records deleted meanwhile leave it.
	[[nodiscard]] ulmo::VError Sort(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const;
	// The SQL the last sort ran (empty when it ran none), for tests and diagnostics.
	const std::string& GetLastSQL() const { return fLastSQL; }

private:
	struct Criterion {
		ulmo::VRefPtr<CDBQzField> fField;
		ulmo::VString fPath;
		DBQzLanguageExpression* fExpression = nullptr; // retained
		ulmo::VString fText;
		bool fAscending = true;
	};
	// A selection walks an index when it holds at least one record in kWalkRatio of the
	// table's numbers; a smaller one sorts through a join. About where the two cost the
	// same (texts a little further, numbers a little nearer).
	static constexpr ulmo::sLONG8 kWalkRatio = 32;
	// Without such an index the table is scanned, its members kept and sorted, when the
	// selection holds at least one record in kScanRatio: a scan reads the rows in their
	// order where the join looks each member up.
	static constexpr ulmo::sLONG8 kScanRatio = 4;

	[[nodiscard]] ulmo::VError SortBySQL(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const;
	// The table's rows in the criteria's order, the selection's kept: an index that leads with
	// the fields is walked, else the members are sorted. *outWalked false: the selection holds
	// a number twice, and was left for the join.
	[[nodiscard]] ulmo::VError SortByWalk(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection, ulmo::sLONG8 inLast, bool inIndexed, bool* outWalked) const;
	[[nodiscard]] ulmo::VError LastRecordNumber(CDBQzBaseContext* inContext, ulmo::sLONG8* outNumber) const;
	// An index of the table whose first keys are the criteria's fields.
	bool HasIndexInOrder() const;
	// The ORDER BY terms of the fields, each followed by ", "; attribute paths bound from ?2 on.
	std::string OrderTerms(const char* inAlias, std::vector<std::string>* outPaths) const;
	[[nodiscard]] ulmo::VError SortByKeys(CDBQzBaseContext* inContext, CDBQzSelection* ioSelection) const;

	ulmo::VRefPtr<CDBQzTable> fTable;
	std::vector<Criterion> fCriteria;
	mutable std::string fLastSQL;
};
