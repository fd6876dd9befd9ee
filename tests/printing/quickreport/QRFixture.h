/*
 * Keeps in memory the database that a quick report reads, so that a test can fill it by hand and
 * then look at what a run did to it. Tables, fields and subfields are numbered from 1, while the
 * vectors behind them start at 0. Adding a record selects its whole table again; GoToRecord then
 * makes one selected record current, and field values, subrecords and formulas are read from that
 * one. Sorting and relating change the selection, a list of record indexes, and leave the records
 * in place. Sorts, relations, saves and variables leave their traces in public members.
 */
#pragma once

// A small database for the quick report tests: People (Name, City, Year, Amount), Towns (Name,
// Person) and Shops (Name, Person), whose Person fields relate many-to-one to People's Name. Formulas are kept as
// their text: "len(Field)" gives the length of a text field of the table, "fail" fails.

#include "printing/quickreport/VQRTypes.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

struct QRTestField {
	std::string fName;
	uint8_t fKind;
	// A deleted field keeps its place, so the numbers after it do not shift: CountFields still
	// counts it, while FieldExists denies it.
	bool fDeleted = false;
};

struct QRTestTable {
	std::string fName;
	std::vector<QRTestField> fFields;
	std::vector<std::vector<VQRValue>> fRecords;
	std::vector<int32_t> fSelection;
	// An index into fRecords, not into fSelection, so a sort leaves it on the same record; -1
	// means no record.
	int32_t fCurrent = -1;
};

class QRTestDatabase : public IQRDatabase {
public:
	// The order of these calls gives the table numbers, from People 1 to Orders 4, which the other
	// methods use as literals.
	QRTestDatabase()
	{
		fTables.push_back({ "People", { { "Name", kQRKindText }, { "City", kQRKindText }, { "Year", kQRKindLongInteger }, { "Amount", kQRKindReal } }, {}, {} });
		fTables.push_back({ "Towns", { { "Name", kQRKindText }, { "Person", kQRKindText } }, {}, {} });
		fTables.push_back({ "Shops", { { "Name", kQRKindText }, { "Person", kQRKindText } }, {}, {} });
		// Orders: Client, and Lines, a subtable of Item and Qty.
		fTables.push_back({ "Orders", { { "Client", kQRKindText }, { "Lines", kQRKindSubtable } }, {}, {} });
	}

	void AddOrder(const std::string& inClient, const std::vector<std::pair<std::string, double>>& inLines)
	{
		// The text "(lines)" fills the subtable's place, so the record keeps one value per field.
		// The lines themselves go to fLines, at the same index as the order's record.
		fTables[3].fRecords.push_back({ VQRValue::Text(inClient), VQRValue::Text("(lines)") });
		std::vector<std::vector<VQRValue>> lines;
		for (const auto& [item, quantity] : inLines)
			lines.push_back({ VQRValue::Text(item), VQRValue::Number(quantity) });
		fLines.push_back(std::move(lines));
		SelectAll(4);
	}
	// Whatever is not the Lines field of a current order counts as 1; an order without lines
	// counts as 0.
	int32_t CountSubrecords(int32_t inTable, int32_t inField) override
	{
		const QRTestTable& table = Table(inTable);
		return inTable == 4 && inField == 2 && table.fCurrent >= 0 ? int32_t(fLines[size_t(table.fCurrent)].size()) : 1;
	}
	bool GetSubrecordValue(int32_t inTable, int32_t inField, int32_t inSubfield, int32_t inSubrecord, VQRValue& outValue) override
	{
		const QRTestTable& table = Table(inTable);
		if (inTable != 4 || inField != 2 || table.fCurrent < 0 || inSubfield < 1 || inSubfield > 2)
			return false;
		const auto& lines = fLines[size_t(table.fCurrent)];
		if (inSubrecord < 1 || inSubrecord > int32_t(lines.size()))
			return false;
		outValue = lines[size_t(inSubrecord - 1)][size_t(inSubfield - 1)];
		return true;
	}
	int32_t CountSubfields(int32_t inTable, int32_t inField) const override { return inTable == 4 && inField == 2 ? 2 : 0; }
	std::string SubfieldName(int32_t inTable, int32_t inField, int32_t inSubfield) const override
	{
		if (inTable != 4 || inField != 2 || inSubfield < 1 || inSubfield > 2)
			return {};
		return inSubfield == 1 ? "Item" : "Qty";
	}
	uint8_t SubfieldKind(int32_t inTable, int32_t inField, int32_t inSubfield) const override
	{
		return SubfieldName(inTable, inField, inSubfield).empty() ? kQRKindUndefined : inSubfield == 1 ? kQRKindText : kQRKindReal;
	}

	void AddPerson(const std::string& inName, const std::string& inCity, int32_t inYear, double inAmount)
	{
		fTables[0].fRecords.push_back({ VQRValue::Text(inName), VQRValue::Text(inCity), VQRValue::Number(inYear, kQRKindLongInteger), VQRValue::Number(inAmount) });
		SelectAll(1);
	}
	void AddRelated(int32_t inTable, const std::string& inName, const std::string& inPerson)
	{
		fTables[size_t(inTable - 1)].fRecords.push_back({ VQRValue::Text(inName), VQRValue::Text(inPerson) });
		SelectAll(inTable);
	}
	// Puts the selection back in record order, 0, 1, 2 and so on, so adding a record undoes an
	// earlier sort or relation.
	void SelectAll(int32_t inTable)
	{
		QRTestTable& table = fTables[size_t(inTable - 1)];
		table.fSelection.resize(table.fRecords.size());
		std::iota(table.fSelection.begin(), table.fSelection.end(), 0);
	}
	// Indexes without a check, so the number must be from 1 to CountTables(). GoToRecord,
	// GetFieldValue and the subrecord calls come here before they test anything else.
	QRTestTable& Table(int32_t inTable) { return fTables[size_t(inTable - 1)]; }

	int32_t CountTables() const override { return int32_t(fTables.size()); }
	bool TableExists(int32_t inTable) const override { return inTable >= 1 && inTable <= CountTables(); }
	std::string TableName(int32_t inTable) const override { return TableExists(inTable) ? fTables[size_t(inTable - 1)].fName : std::string(); }
	int32_t CountFields(int32_t inTable) const override { return TableExists(inTable) ? int32_t(fTables[size_t(inTable - 1)].fFields.size()) : 0; }
	bool FieldExists(int32_t inTable, int32_t inField) const override
	{
		return inField >= 1 && inField <= CountFields(inTable) && !fTables[size_t(inTable - 1)].fFields[size_t(inField - 1)].fDeleted;
	}
	std::string FieldName(int32_t inTable, int32_t inField) const override { return FieldExists(inTable, inField) ? fTables[size_t(inTable - 1)].fFields[size_t(inField - 1)].fName : std::string(); }
	uint8_t FieldKind(int32_t inTable, int32_t inField) const override { return FieldExists(inTable, inField) ? fTables[size_t(inTable - 1)].fFields[size_t(inField - 1)].fKind : kQRKindUndefined; }
	bool RelatedOneField(int32_t inTable, int32_t inField, int32_t& outTable, int32_t& outField) const override
	{
		if (inTable < 2 || inTable > 3 || inField != 2)
			return false;
		outTable = 1;
		outField = 1;
		return true;
	}

	int32_t CountRecords(int32_t inTable) override { return TableExists(inTable) ? int32_t(Table(inTable).fSelection.size()) : 0; }
	bool GoToRecord(int32_t inTable, int32_t inIndex, bool inRelated) override
	{
		QRTestTable& table = Table(inTable);
		if (inIndex < 0 || inIndex >= int32_t(table.fSelection.size()))
			return false;
		// inIndex counts from 0 within the selection: with fSelection { 2, 0, 1 }, index 0 makes
		// record 2 current.
		table.fCurrent = table.fSelection[size_t(inIndex)];
		if (inTable > 1 && inRelated) {
			QRTestTable& people = Table(1);
			// Cleared first, so that a Person found nowhere leaves no person current instead of
			// the previous one. When two people share the name, the last is taken.
			people.fCurrent = -1;
			for (size_t r = 0; r < people.fRecords.size(); ++r)
				if (people.fRecords[r][0] == table.fRecords[size_t(table.fCurrent)][1])
					people.fCurrent = int32_t(r);
		}
		return true;
	}
	bool GetFieldValue(int32_t inTable, int32_t inField, VQRValue& outValue) override
	{
		QRTestTable& table = Table(inTable);
		if (table.fCurrent < 0 || !FieldExists(inTable, inField))
			return false;
		outValue = table.fRecords[size_t(table.fCurrent)][size_t(inField - 1)];
		return true;
	}
	bool SortSelection(int32_t inTable, const std::vector<QRSortLine>& inLines) override
	{
		QRTestTable& table = Table(inTable);
		fSortedBy = inLines;
		// Stable, so records that tie keep the order the selection had. The first line whose
		// values differ decides: by City, then Amount descending, Lyon's people come as 30, 20,
		// 10.
		std::stable_sort(table.fSelection.begin(), table.fSelection.end(), [&](int32_t inA, int32_t inB) {
			for (const QRSortLine& line : inLines) {
				const VQRValue& a = table.fRecords[size_t(inA)][size_t(line.fField - 1)];
				const VQRValue& b = table.fRecords[size_t(inB)][size_t(line.fField - 1)];
				if (a == b)
					continue;
				return line.fDescending ? b < a : a < b;
			}
			// Equal records must give false both ways round, or the comparison breaks the ordering
			// rule of std::stable_sort.
			return false;
		});
		return true;
	}
	bool RelateManySelection(int32_t inManyTable, int32_t inField) override
	{
		// Kept in call order as one number: 202 for the Person of Towns, 302 for that of Shops.
		fRelated.push_back(inManyTable * 100 + inField);
		// The records whose person is among the selected people, in their own order.
		QRTestTable& many = Table(inManyTable);
		std::vector<int32_t> selection;
		for (size_t r = 0; r < many.fRecords.size(); ++r)
			for (const int32_t person : Table(1).fSelection)
				if (many.fRecords[r][size_t(inField - 1)] == Table(1).fRecords[size_t(person)][0]) {
					selection.push_back(int32_t(r));
					// One match is enough; going on would select the record twice when two
					// selected people share a name.
					break;
				}
		many.fSelection = selection;
		return true;
	}
	// Counted and no more: a test can check that saves and restores pair up, but the selections
	// stay as the run left them.
	void SaveSelections() override { ++fSaves; }
	void RestoreSelections() override { ++fRestores; }

	bool CompileFormula(int32_t inTable, const std::string& inText, std::vector<uint8_t>& outTokens) override
	{
		// Tests the shape alone; ValidateFormula then looks for the field. outTokens is already
		// filled when that one refuses.
		if (inText != "fail" && !(inText.rfind("len(", 0) == 0 && inText.back() == ')'))
			return false;
		outTokens.assign(inText.begin(), inText.end());
		return ValidateFormula(inTable, outTokens);
	}
	bool ValidateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens) override
	{
		const std::string text(inTokens.begin(), inTokens.end());
		// "len(Name)" has 9 characters, so substr(4, 4) cuts out "Name".
		return text == "fail" || (text.rfind("len(", 0) == 0 && FieldNumber(inTable, text.substr(4, text.size() - 5)) > 0);
	}
	std::string FormulaText(int32_t, const std::vector<uint8_t>& inTokens) override { return std::string(inTokens.begin(), inTokens.end()); }
	bool EvaluateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens, VQRValue& outValue, std::string& outError) override
	{
		const std::string text(inTokens.begin(), inTokens.end());
		if (text == "fail") {
			outError = "Error 1 - no such thing";
			return false;
		}
		VQRValue value;
		// Reads the current record, so GoToRecord has to come first; a City of "Lyon" gives 4.
		GetFieldValue(inTable, FieldNumber(inTable, text.substr(4, text.size() - 5)), value);
		outValue = VQRValue::Number(double(value.fText.size()), kQRKindLongInteger);
		return true;
	}
	void SetProcessVariable(const std::string& inName, const VQRValue& inValue) override { fVariables[inName] = inValue; }

	int32_t FieldNumber(int32_t inTable, const std::string& inName) const
	{
		for (int32_t f = 1; f <= CountFields(inTable); ++f)
			if (FieldExists(inTable, f) && FieldName(inTable, f) == inName)
				return f;
		return 0;
	}

	std::vector<QRTestTable> fTables;
	std::vector<std::vector<std::vector<VQRValue>>> fLines; // per order, its subrecords
	// Holds the lines of the last sort alone, while fRelated gathers every call.
	std::vector<QRSortLine> fSortedBy;
	std::vector<int32_t> fRelated;
	std::map<std::string, VQRValue> fVariables;
	int32_t fSaves = 0, fRestores = 0;
};

// People of three cities: Lyon's three amounts make 60.
inline void AddPeople(QRTestDatabase& ioDatabase)
{
	// Di of Nice stands between Lyon's people, so a report has to sort by City to bring 10, 20 and
	// 30 together.
	ioDatabase.AddPerson("Ada", "Paris", 2020, 5);
	ioDatabase.AddPerson("Bob", "Lyon", 2021, 10);
	ioDatabase.AddPerson("Cy", "Lyon", 2020, 20);
	ioDatabase.AddPerson("Di", "Nice", 2021, 7);
	ioDatabase.AddPerson("Ed", "Lyon", 2021, 30);
}
