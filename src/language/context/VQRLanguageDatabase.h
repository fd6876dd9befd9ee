#pragma once

// What the quick reports read of the open database, answered from the structure and from the
// table contexts of one language context: tables, fields, the relations leaving them, the
// current selections, their records and sorts, and formulas compiled, checked against the
// structure and evaluated quietly in the context, whose process variables they may use.

#include "printing/quickreport/VQRTypes.h"

#include "platform/base/VRefCountable.h"
#include "platform/engine/CDBQzSelection.h"

#include <map>

class VDBLanguageContext;

class VQRLanguageDatabase : public VQRFieldDatabase {
public:
	explicit VQRLanguageDatabase(VDBLanguageContext* inContext)
		: fContext(inContext)
	{
	}

	int32_t CountTables() const override;
	bool TableExists(int32_t inTable) const override;
	std::string TableName(int32_t inTable) const override;
	int32_t CountFields(int32_t inTable) const override;
	bool FieldExists(int32_t inTable, int32_t inField) const override;
	std::string FieldName(int32_t inTable, int32_t inField) const override;
	uint8_t FieldKind(int32_t inTable, int32_t inField) const override;
	int32_t CountRecords(int32_t inTable) override;
	bool GoToRecord(int32_t inTable, int32_t inIndex, bool inRelated) override;
	bool GetFieldValue(int32_t inTable, int32_t inField, VQRValue& outValue) override;
	bool SortSelection(int32_t inTable, const std::vector<QRSortLine>& inLines) override;
	bool RelatedOneField(int32_t inTable, int32_t inField, int32_t& outTable, int32_t& outField) const override;
	// The subrecords of the table's current record behind the subtable field, through the
	// process's subtable context.
	int32_t CountSubrecords(int32_t inTable, int32_t inField) override;
	bool GetSubrecordValue(int32_t inTable, int32_t inField, int32_t inSubfield, int32_t inSubrecord, VQRValue& outValue) override;
	int32_t CountSubfields(int32_t inTable, int32_t inField) const override;
	std::string SubfieldName(int32_t inTable, int32_t inField, int32_t inSubfield) const override;
	uint8_t SubfieldKind(int32_t inTable, int32_t inField, int32_t inSubfield) const override;
	bool RelateManySelection(int32_t inManyTable, int32_t inField) override;
	// Copies of the selections of the tables the process has opened, given back in their
	// order with the record that was current (a run sorts and relates them and walks them).
	void SaveSelections() override;
	void RestoreSelections() override;
	bool CompileFormula(int32_t inTable, const std::string& inText, std::vector<uint8_t>& outTokens) override;
	// The tokens read, and every field they name in the structure.
	bool ValidateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens) override;
	std::string FormulaText(int32_t inTable, const std::vector<uint8_t>& inTokens) override;
	bool EvaluateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens, VQRValue& outValue, std::string& outError) override;
	void SetProcessVariable(const std::string& inName, const VQRValue& inValue) override;

private:
	class VDBTableContext* Table(int32_t inTable) const;

	VDBLanguageContext* fContext;
	struct SavedSelection {
		ulmo::VRefPtr<CDBQzSelection> fSelection;
		ulmo::sLONG fPosition = -1;
	};
	std::map<int32_t, SavedSelection> fSavedSelections;
};
