/*
 * Serves reports with table, field, record and formula data from the structure and one language
 * context. Structure lookups check their numbers through TableExists and FieldExists, and Table
 * turns a valid number into the table context used for counting, moving, sorting and relating.
 * GoToRecord sets the current record that GetFieldValue and the subrecord methods read, so the
 * move comes before the reads. Record values and formula results both leave through ToReportValue.
 * SaveSelections and RestoreSelections share fSavedSelections and belong on either side of work
 * that changes the selections.
 */
#include "language/context/VQRLanguageDatabase.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VQuerySettings.h"
#include "database/access/VSortLines.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/objects/VQzVariables.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <cstring>

namespace {

// Flags GoToRecord passes when the caller asks for related records; otherwise it passes 0.
constexpr ulmo::sLONG kLoadRelated = 0x03;

// Declared early because the subrecord and field readers come before its definition. The unnamed
// namespaces of one source file are the same namespace, so both name one function.
void ToReportValue(LanguageValue& inCell, VQRValue& outValue);

} // namespace

int32_t VQRLanguageDatabase::CountTables() const
{
	return ::CountTables();
}

bool VQRLanguageDatabase::TableExists(int32_t inTable) const
{
	// Numbers start at 1. The range test comes before the narrowing cast: 70000 cut to 16 bits
	// would become 4464 and could name another table. A trashed or invisible table still lies
	// within CountTables, so a loop over the numbers must expect gaps.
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
	// The global function is named with :: because the method of the same name would otherwise
	// hide it.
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

namespace {

// The proxy of the subtable behind the field, null when the field is no subtable field.
VDBQzTableProxy* SubtableProxy(int32_t inTable, int32_t inField)
{
	VDBQzTableProxy* table = GetTableProxy(ulmo::sWORD(inTable));
	// The field's existence is tested before its kind, so IsSubtableField is asked only about
	// fields the table has.
	return table && ::FieldExists(table, ulmo::sWORD(inField)) && IsSubtableField(table, ulmo::sWORD(inField)) ? GetSubtableProxy(table, ulmo::sWORD(inField)) : nullptr;
}

} // namespace

int32_t VQRLanguageDatabase::CountSubfields(int32_t inTable, int32_t inField) const
{
	VDBQzTableProxy* subtable = TableExists(inTable) ? SubtableProxy(inTable, inField) : nullptr;
	return subtable ? ::CountFields(subtable) : 0;
}

std::string VQRLanguageDatabase::SubfieldName(int32_t inTable, int32_t inField, int32_t inSubfield) const
{
	ulmo::VString name;
	if (!TableExists(inTable))
		return {};
	if (VDBQzTableProxy* subtable = SubtableProxy(inTable, inField); subtable && ::FieldExists(subtable, ulmo::sWORD(inSubfield)))
		GetFieldName(subtable, ulmo::sWORD(inSubfield), name);
	return name.ToUTF8();
}

uint8_t VQRLanguageDatabase::SubfieldKind(int32_t inTable, int32_t inField, int32_t inSubfield) const
{
	VDBQzTableProxy* subtable = TableExists(inTable) ? SubtableProxy(inTable, inField) : nullptr;
	if (!subtable || !::FieldExists(subtable, ulmo::sWORD(inSubfield)))
		return kQRKindUndefined;
	return GetFieldTypeAndLength(subtable, ulmo::sWORD(inSubfield), nullptr, true);
}

int32_t VQRLanguageDatabase::CountSubrecords(int32_t inTable, int32_t inField)
{
	VDBTableContext* table = Table(inTable);
	// SubtableProxy serves here only as a test that the field leads to a subtable; the records
	// come from the table context.
	VDBTableContext* subtable = table && SubtableProxy(inTable, inField) ? table->GetSubtableContext(ulmo::sWORD(inField)) : nullptr;
	// Without a subtable context the answer is 1, not 0, while a subtable with an empty selection
	// gives 0. GetSubrecordValue still returns false for a field without a subtable.
	return subtable ? subtable->CountRecordsInSelection() : 1;
}

bool VQRLanguageDatabase::GetSubrecordValue(int32_t inTable, int32_t inField, int32_t inSubfield, int32_t inSubrecord, VQRValue& outValue)
{
	VDBTableContext* table = Table(inTable);
	VDBTableContext* subtable = table && SubtableProxy(inTable, inField) ? table->GetSubtableContext(ulmo::sWORD(inField)) : nullptr;
	// Subrecords count from 1 here and from 0 in the selection, so subrecord 3 is position 2.
	// GoToRecord, by contrast, hands its index on unchanged.
	if (!subtable || inSubrecord < 1 || !subtable->GoToSelectedRecord(inSubrecord - 1, 0))
		return false;
	VDBRecord* record = subtable->GetCurrentRecord();
	if (!record)
		return false;
	LanguageValue cell {};
	// The kind is set before the read, so the cell can be released on the failure path as well.
	cell.fKind = lkUndefined;
	if (record->GetFieldValue(ulmo::sWORD(inSubfield), 0, cell) != ulmo::VE_OK) {
		FreeLanguageValueContents(cell);
		return false;
	}
	ToReportValue(cell, outValue);
	// ToReportValue copies what it needs and leaves the cell's contents in place, so they are
	// released here.
	FreeLanguageValueContents(cell);
	return true;
}

VDBTableContext* VQRLanguageDatabase::Table(int32_t inTable) const
{
	// Null context, unknown table and missing base context all end as a null result, which the
	// callers turn into false or a neutral count.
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
	ToReportValue(cell, outValue);
	FreeLanguageValueContents(cell);
	return true;
}

namespace {

// The language's value as a report value: dates as days since 1904 with their text, numbers,
// booleans and times as numbers, anything else as its text. The cell keeps its contents.
void ToReportValue(LanguageValue& cell, VQRValue& outValue)
{
	// Starting from a fresh value keeps text or numbers of an earlier call from staying in a
	// reused outValue.
	outValue = VQRValue();
	outValue.fKind = cell.fKind;
	double number = 0;
	if (cell.fKind == lkDate) {
		outValue.fKind = kQRKindDate;
		outValue.fNumber = DaysSince1904(CellGet<int16_t>(&cell, kDateDayOffset), CellGet<int16_t>(&cell, kDateMonthOffset), CellGet<int16_t>(&cell, kDateYearOffset));
		ulmo::VString text;
		(void)LanguageValueToString(cell, text);
		outValue.fText = text.ToUTF8();
	} else if (cell.fKind == lkPicture) {
		// Its stored bytes; a picture made of others, its PNG encoding.
		outValue.fKind = kQRKindPicture;
		if (const auto* picture = static_cast<const ulmo::VPicture*>(GetCellPointer(cell))) {
			std::vector<ulmo::uBYTE> bytes;
			if (const ulmo::VPictureData* data = picture->GetData())
				bytes = data->GetBytes();
			else if (!picture->IsEmpty())
				(void)picture->EncodeWith(ulmo::VPictureCodec::GetPNGCodec(), bytes);
			// The text member carries raw picture bytes here. They may include zeros, so readers
			// must go by its size and not by a terminator.
			outValue.fText.assign(bytes.begin(), bytes.end());
		}
	} else if ((IsNumericKind(cell.fKind) || cell.fKind == lkBoolean || cell.fKind == lkTime) && LanguageValueToReal(cell, &number, true)) {
		// The kind set from the cell is kept in this branch. A number, boolean or time that fails
		// to convert falls through to the text branch instead.
		outValue.fNumber = number;
	} else {
		ulmo::VString text;
		(void)LanguageValueToString(cell, text);
		outValue.fKind = kQRKindText;
		outValue.fText = text.ToUTF8();
	}
}

// A handle holding a copy of the tokens (the caller disposes it); null for none.
MemHandle NewTokensHandle(const std::vector<uint8_t>& inTokens)
{
	// No tokens and a failed allocation both give null, so callers handle them with one test.
	MemHandle handle = inTokens.empty() ? nullptr : NewMemHandle(int32_t(inTokens.size()));
	if (handle)
		std::memcpy(*handle, inTokens.data(), inTokens.size());
	return handle;
}

} // namespace

bool VQRLanguageDatabase::SortSelection(int32_t inTable, const std::vector<QRSortLine>& inLines)
{
	VDBTableContext* table = Table(inTable);
	if (!table)
		return false;
	// Only lines without a formula become sort fields. The whole list is built before the
	// selection is touched, so a refused field returns false with the order unchanged.
	VSortLines lines;
	for (const QRSortLine& line : inLines)
		if (line.fFormula.empty() && !lines.AddField(GetTableProxy(ulmo::sWORD(line.fTable)), ulmo::sWORD(line.fField), line.fDescending ? 0 : 1, 0x7FFFFFFF))
			return false;
	// With no field lines there is nothing to sort, and that counts as success.
	return lines.CountLines() == 0 || table->SortSelection(lines);
}

bool VQRLanguageDatabase::RelatedOneField(int32_t inTable, int32_t inField, int32_t& outTable, int32_t& outField) const
{
	VDBQzTableProxy* related = nullptr;
	ulmo::sWORD field = 0;
	if (!FieldExists(inTable, inField) || !GetRelatedField(GetTableProxy(ulmo::sWORD(inTable)), ulmo::sWORD(inField), &related, &field) || !related)
		return false;
	// Both outputs are written before the last test, so they may hold numbers even when the result
	// is false because the related table is trashed or invisible.
	outTable = GetTableNumber(related);
	outField = field;
	return TableExists(outTable);
}

bool VQRLanguageDatabase::RelateManySelection(int32_t inManyTable, int32_t inField)
{
	int32_t oneTable = 0, oneField = 0;
	if (!RelatedOneField(inManyTable, inField, oneTable, oneField))
		return false;
	// Relating through a field is called on the concrete table class, so a context of another
	// class ends in false.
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
	// There is one level of saving: a second call drops the copies of the first.
	fSavedSelections.clear();
	VDBBaseContext* base = fContext ? fContext->GetBaseContext() : nullptr;
	for (int32_t table = 1; base && table <= CountTables(); ++table) {
		// Passes false where Table passes true, and a table without a context is skipped.
		auto* context = dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(ulmo::sWORD(table), false));
		CDBQzSelection* selection = context ? context->GetCurrentSelection() : nullptr;
		if (!selection)
			continue;
		// A copy is taken because later sorts and relations work on the current selection. When
		// copying fails the table gets no entry, and RestoreSelections then leaves it as it is.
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
			// The selection goes back before the move, since the saved position counts within that
			// selection.
			context->SetCurrentSelection(saved.fSelection.Get());
			if (saved.fPosition >= 0)
				(void)context->GoToSelectedRecord(saved.fPosition, 0);
		}
	fSavedSelections.clear();
}

bool VQRLanguageDatabase::CompileFormula(int32_t inTable, const std::string& inText, std::vector<uint8_t>& outTokens)
{
	outTokens.clear();
	if (!fContext || !TableExists(inTable))
		return false;
	VDBQzTableProxy* table = GetTableProxy(ulmo::sWORD(inTable));
	MemHandle tokens = ParseFormulaText(table, ulmo::VString(inText), table->GetDatabase(), false, 0);
	if (!tokens)
		return false;
	// The bytes are copied out before the handle is disposed, so the caller's vector owns its own
	// tokens.
	const auto* bytes = reinterpret_cast<const uint8_t*>(*tokens);
	outTokens.assign(bytes, bytes + GetMemHandleSize(tokens));
	(void)DisposeMemHandle(tokens);
	return !outTokens.empty();
}

bool VQRLanguageDatabase::ValidateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens)
{
	MemHandle tokens = NewTokensHandle(inTokens);
	if (!tokens)
		return false;
	bool fits = true;
	const bool read = VisitFormulaTokens(tokens, [&](const TokenRecord& inToken) {
		if (inToken.Kind() == TokenFieldRef) {
			// A table number of 0 stands for the report's own table. With inTable 5, a token
			// holding table 0 and field 3 is checked as field 3 of table 5; field 0 checks the
			// table alone.
			const int32_t table = inToken.Get<int16_t>(4) == 0 ? inTable : inToken.Get<int16_t>(4);
			const int32_t field = inToken.Get<int16_t>(2);
			fits = field == 0 ? TableExists(table) : FieldExists(table, field);
		}
		// Returning false at the first reference that does not fit lets the visit stop there.
		return fits;
	});
	(void)DisposeMemHandle(tokens);
	// Both are needed: the token buffer must be readable to its end, and the references in it must
	// exist.
	return read && fits;
}

std::string VQRLanguageDatabase::FormulaText(int32_t inTable, const std::vector<uint8_t>& inTokens)
{
	MemHandle tokens = TableExists(inTable) ? NewTokensHandle(inTokens) : nullptr;
	if (!tokens)
		return {};
	ulmo::VString text;
	TokensToText(tokens, fContext, 0, text);
	(void)DisposeMemHandle(tokens);
	return text.ToUTF8();
}

bool VQRLanguageDatabase::EvaluateFormula(int32_t inTable, const std::vector<uint8_t>& inTokens, VQRValue& outValue, std::string& outError)
{
	MemHandle tokens = fContext && TableExists(inTable) ? NewTokensHandle(inTokens) : nullptr;
	if (!tokens)
		return false;
	LanguageValue cell {};
	cell.fKind = lkUndefined;
	// The table is the frame's default one: the formula's fields of it name no table.
	const int16_t error = EvaluateFormulaQuietly(fContext, nullptr, GetTableProxy(ulmo::sWORD(inTable)), nullptr, tokens, &cell);
	(void)DisposeMemHandle(tokens);
	// A result is converted only on success. Evaluation errors fill outError, while the early
	// return above leaves both outputs untouched.
	if (error == 0)
		ToReportValue(cell, outValue);
	else
		outError = "Error " + std::to_string(error);
	FreeLanguageValueContents(cell);
	return error == 0;
}

void VQRLanguageDatabase::SetProcessVariable(const std::string& inName, const VQRValue& inValue)
{
	// The limit is 31 bytes, not characters, so accented letters in UTF-8 use it up faster. A
	// longer name is ignored, not shortened.
	if (!fContext || inName.empty() || inName.size() > 31)
		return;
	// One length byte plus up to 31 name bytes fill the 32 exactly; "vSum" is stored as 4 and its
	// four bytes.
	uint8_t name[32] = { uint8_t(inName.size()) };
	std::memcpy(name + 1, inName.data(), inName.size());
	VDataSource_variable variable(fContext, kProcessScope, name, 0);
	if (inValue.IsNumeric())
		(void)variable.SetReal(inValue.fNumber);
	else
		(void)variable.SetString(ulmo::VString(inValue.fText));
}
