#include "language/context/VQRLanguageDatabase.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VQuerySettings.h"
#include "database/access/VSortLines.h"
#include "language/context/VDBLanguageContext.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

namespace {

constexpr ulmo::sLONG kLoadRelated = 0x03;

} // namespace

int32_t VQRLanguageDatabase::CountTables() const
{
	return ::CountTables();
}

bool VQRLanguageDatabase::TableExists(int32_t inTable) const
{
	return inTable >= 1 && inTable <= CountTables() && IsTableVisibleAndNotTrashed(GetTableProxy(ulmo::sWORD(inTable)));
}

std::string VQRLanguageDatabase::TableName(int32_t inTable) const
{
	ulmo::VString name;
	if (TableExists(inTable))
		GetTableName(GetTableProxy(ulmo::sWORD(inTable)), name);
	return name.ToUTF8();
}

int32_t VQRLanguageDatabase::CountFields(int32_t inTable) const
{
	return TableExists(inTable) ? ::CountFields(GetTableProxy(ulmo::sWORD(inTable))) : 0;
}

bool VQRLanguageDatabase::FieldExists(int32_t inTable, int32_t inField) const
{
	return TableExists(inTable) && ::FieldExists(GetTableProxy(ulmo::sWORD(inTable)), ulmo::sWORD(inField));
}

std::string VQRLanguageDatabase::FieldName(int32_t inTable, int32_t inField) const
{
	ulmo::VString name;
	if (FieldExists(inTable, inField))
		GetFieldName(GetTableProxy(ulmo::sWORD(inTable)), ulmo::sWORD(inField), name);
	return name.ToUTF8();
}

uint8_t VQRLanguageDatabase::FieldKind(int32_t inTable, int32_t inField) const
{
	if (!FieldExists(inTable, inField))
		return kQRKindUndefined;
	return GetFieldTypeAndLength(GetTableProxy(ulmo::sWORD(inTable)), ulmo::sWORD(inField), nullptr, true);
}

VDBTableContext* VQRLanguageDatabase::Table(int32_t inTable) const
{
	VDBBaseContext* base = fContext && TableExists(inTable) ? fContext->GetBaseContext() : nullptr;
	return base ? base->GetTableContextByNumber(ulmo::sWORD(inTable), true) : nullptr;
}

int32_t VQRLanguageDatabase::CountRecords(int32_t inTable)
{
	VDBTableContext* table = Table(inTable);
	return table ? table->CountRecordsInSelection() : 0;
}

bool VQRLanguageDatabase::GoToRecord(int32_t inTable, int32_t inIndex, bool inRelated)
{
	VDBTableContext* table = Table(inTable);
	return table && table->GoToSelectedRecord(inIndex, inRelated ? kLoadRelated : 0);
}

bool VQRLanguageDatabase::GetFieldValue(int32_t inTable, int32_t inField, VQRValue& outValue)
{
	VDBTableContext* table = Table(inTable);
	VDBRecord* record = table ? table->GetCurrentRecord() : nullptr;
	if (!record)
		return false;
	LanguageValue cell {};
	cell.fKind = lkUndefined;
	if (record->GetFieldValue(ulmo::sWORD(inField), 0, cell) != ulmo::VE_OK) {
		FreeLanguageValueContents(cell);
		return false;
	}
	outValue = VQRValue();
	outValue.fKind = cell.fKind;
	double number = 0;
	if (cell.fKind == lkDate) {
		outValue.fKind = kQRKindDate;
		outValue.fNumber = DaysSince1904(CellGet<int16_t>(&cell, kDateDayOffset), CellGet<int16_t>(&cell, kDateMonthOffset), CellGet<int16_t>(&cell, kDateYearOffset));
		ulmo::VString text;
		(void)LanguageValueToString(cell, text);
		outValue.fText = text.ToUTF8();
	} else if ((IsNumericKind(cell.fKind) || cell.fKind == lkBoolean || cell.fKind == lkTime) && LanguageValueToReal(cell, &number, true)) {
		outValue.fNumber = number;
	} else {
		ulmo::VString text;
		(void)LanguageValueToString(cell, text);
		outValue.fKind = kQRKindText;
		outValue.fText = text.ToUTF8();
	}
	FreeLanguageValueContents(cell);
	return true;
}

bool VQRLanguageDatabase::SortSelection(int32_t inTable, const std::vector<QRSortLine>& inLines)
{
	VDBTableContext* table = Table(inTable);
	if (!table)
		return false;
	VSortLines lines;
	for (const QRSortLine& line : inLines)
		if (line.fFormula.empty() && !lines.AddField(GetTableProxy(ulmo::sWORD(line.fTable)), ulmo::sWORD(line.fField), line.fDescending ? 0 : 1, 0x7FFFFFFF))
			return false;
	return lines.CountLines() == 0 || table->SortSelection(lines);
}

bool VQRLanguageDatabase::RelatedOneField(int32_t inTable, int32_t inField, int32_t& outTable, int32_t& outField) const
{
	VDBQzTableProxy* related = nullptr;
	ulmo::sWORD field = 0;
	if (!FieldExists(inTable, inField) || !GetRelatedField(GetTableProxy(ulmo::sWORD(inTable)), ulmo::sWORD(inField), &related, &field) || !related)
		return false;
	outTable = GetTableNumber(related);
	outField = field;
	return TableExists(outTable);
}

bool VQRLanguageDatabase::RelateManySelection(int32_t inManyTable, int32_t inField)
{
	int32_t oneTable = 0, oneField = 0;
	if (!RelatedOneField(inManyTable, inField, oneTable, oneField))
		return false;
	auto* many = dynamic_cast<VDBTableContext_dbqz_Table*>(Table(inManyTable));
	VDBTableContext* one = Table(oneTable);
	if (!many || !one)
		return false;
	VQuerySettings settings;
	settings.SetScope(kQueryWholeTable);
	settings.SetLimit(0);
	// The many records whose field holds a value of the one table's selection, named by the
	// one table's field the relation ends at.
	return many->RelateSelectionThroughField(fContext, ulmo::sWORD(oneField), one, settings);
}

void VQRLanguageDatabase::SaveSelections()
{
	fSavedSelections.clear();
	VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
	for (int32_t table = 1; base && table <= CountTables(); ++table) {
		auto* context = dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(ulmo::sWORD(table), false));
		CDBQzSelection* selection = context ? context->GetCurrentSelection() : nullptr;
		if (!selection)
			continue;
		ulmo::ErrorOr<ulmo::VRefPtr<CDBQzSelection>> copy = selection->Clone();
		if (!copy.IsError())
			fSavedSelections[table] = { copy.ReleaseValue(), context->GetPositionInSelection() };
	}
}

void VQRLanguageDatabase::RestoreSelections()
{
	VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
	for (auto& [table, saved] : fSavedSelections)
		if (auto* context = base ? dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(ulmo::sWORD(table), false)) : nullptr) {
			context->SetCurrentSelection(saved.fSelection.Get());
			if (saved.fPosition >= 0)
				(void)context->GoToSelectedRecord(saved.fPosition, 0);
		}
	fSavedSelections.clear();
}
