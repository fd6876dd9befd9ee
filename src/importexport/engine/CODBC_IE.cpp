/*
 * Moves rows between an ODBC table and the items of the settings. For an import, SetTableName
 * gives the table, OpenInput starts a reader on it, Analyze makes one item per column, and the
 * base class's block loop then calls ReadRecord. Columns, items and fReadKinds run in parallel,
 * columns counted from 1 and the other two from 0. Export replaces the base class's file loop with
 * a prepared insert, filled from blocks and executed in groups, inside a transaction when the
 * connection commits by itself.
 */
#include "importexport/engine/CODBC_IE.h"

#include "sql/odbc/VODBCCatalog.h"
#include "sql/odbc/VODBCConnection.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <sql.h>

#include <algorithm>
#include <memory>
#include <utility>

using namespace ulmo;

CODBC_IE::CODBC_IE(VDBLanguageContext* inContext, IE_Settings* inSettings, VODBCConnection* inConnection)
	: IE(inContext, inSettings)
	, fConnection(inConnection)
{
}

// Rows left unread (a run stopped, an editor cancelled) would keep the connection's statement
// open: the process's ODBC commands borrow it next.
CODBC_IE::~CODBC_IE()
{
	if (fRows)
		fRows->Close();
}

void CODBC_IE::SetTableName(const VString& inName)
{
	fTableName = inName;
	// The old column list is destroyed here, so pointers obtained from GetColumnInfo or
	// GetColumnName must not be kept across this call. A reader already open is not changed:
	// OpenInput has to follow.
	fColumns = fConnection ? std::make_unique<VColumnsList>(fConnection, inName) : nullptr;
}

sLONG CODBC_IE::GetColumnCount() { return fColumns ? fColumns->GetColumnCount() : -1; }

const ODBCColumnInfo* CODBC_IE::GetColumnInfo(sLONG inIndex) { return fColumns ? fColumns->GetColumnInfo(inIndex) : nullptr; }

const VString* CODBC_IE::GetColumnName(sLONG inIndex)
{
	const ODBCColumnInfo* info = GetColumnInfo(inIndex);
	return info ? &info->fName : nullptr;
}

bool CODBC_IE::QuoteName(const VString& inName, char inQuote, VString& outQuoted)
{
	outQuoted.Clear();
	// Positions count from 1, so a result above 0 means that a NUL was found.
	if (inName.IsEmpty() || inName.FindUniChar(0) > 0)
		return false;
	// ODBC drivers report a blank when they have no quote character; 0 and a blank both become the
	// double quote.
	UniChar quote = inQuote != 0 && inQuote != ' ' ? UniChar(uBYTE(inQuote)) : UniChar('"');
	outQuoted.AppendUniChar(quote);
	for (VIndex i = 1; i <= inName.GetLength(); ++i) {
		UniChar c = inName.GetUniChar(i);
		outQuoted.AppendUniChar(c);
		// Doubling keeps a quote inside the name from ending it: a"b becomes "a""b".
		if (c == quote)
			outQuoted.AppendUniChar(quote);
	}
	outQuoted.AppendUniChar(quote);
	return true;
}

sWORD CODBC_IE::KindOfSQLType(sLONG inSQLType)
{
	// The date and time types appear under both their ODBC 3 and ODBC 2 codes. Types not listed,
	// the plain character types among them, are taken as alphanumeric.
	switch (inSQLType) {
		case SQL_BINARY:
		case SQL_VARBINARY:
		case SQL_LONGVARBINARY: return kIEKindPicture;
		case SQL_INTEGER:
		case SQL_SMALLINT:
		case SQL_TINYINT: return kIEKindLong;
		case SQL_BIGINT: return kIEKindLong64;
		case SQL_REAL:
		case SQL_FLOAT:
		case SQL_DOUBLE:
		case SQL_NUMERIC:
		case SQL_DECIMAL: return kIEKindReal;
		case SQL_TYPE_DATE:
		case SQL_DATE: return kIEKindDate;
		case SQL_TYPE_TIME:
		case SQL_TIME: return kIEKindTime;
		case SQL_BIT: return kIEKindBoolean;
		case SQL_LONGVARCHAR:
		case SQL_WLONGVARCHAR: return kIEKindText;
		default: return kIEKindAlpha;
	}
}

const std::vector<VString>* CODBC_IE::GetTablesList()
{
	if (!fConnection)
		return nullptr;
	// Read once and kept as long as the engine, so tables made on the source afterwards do not
	// appear. The caller gets a pointer to the engine's own list.
	if (!fTables) {
		VTablesList tables(fConnection);
		fTables = std::make_unique<std::vector<VString>>(tables.ReadNames());
	}
	return fTables.get();
}

void CODBC_IE::GetConnectionString(VString& outText) const
{
	outText.Clear();
	if (fConnection)
		fConnection->GetConnectionString(outText);
}

char CODBC_IE::GetQuote() const
{
	char quote = 0;
	if (!fConnection || fConnection->GetIdentifierQuote(quote) != 0)
		quote = '"';
	return quote;
}

sLONG CODBC_IE::OpenInput()
{
	VString quoted;
	if (!fConnection || !QuoteName(fTableName, GetQuote(), quoted))
		return -1;
	fRows = std::make_unique<VImportTable>(fConnection);
	// A reader that fails to start is dropped, so that Analyze and ReadRecord find none instead of
	// one half set up.
	if (fRows->SetTable(quoted) != 0 || fRows->Start() != 0) {
		fRows.reset();
		return -1;
	}
	fRecordCount = -1; // counted while the rows are read
	return kIEOK;
}

sLONG CODBC_IE::Analyze()
{
	(void)IE::Analyze();
	// Freed before the reader is tested: a failed analysis leaves no columns of an earlier table.
	fSettings->FreeImportItems();
	if (!fRows)
		return -1;
	sLONG count = fRows->CountColumns();
	fReadKinds.clear();
	for (sLONG c = 1; c <= count; ++c) {
		// A column without a description is still given an item, alphanumeric and unnamed, so that
		// the positions stay aligned with the reader's.
		const ODBCColumnInfo* info = GetColumnInfo(c);
		sWORD kind = info ? KindOfSQLType(info->fSQLType) : sWORD(kIEKindAlpha);
		// A picture column's bytes are read as they are: the field's kind converts them.
		fRows->SetColumnKind(int16_t(c), uBYTE(kind == kIEKindPicture ? sWORD(kIEKindBlob) : kind));
		fSettings->AddImportItem(kind, info ? info->fName : VString(), 0);
		fReadKinds.push_back(kind);
	}
	// The reading starts again from the first row.
	(void)fRows->Start();
	return kIEOK;
}

sLONG CODBC_IE::ReadRecord()
{
	// A failed fetch ends the data just as the last row does. The records counted so far become
	// the exact record count.
	if (!fRows || fRows->NextRow() != 0 || fRows->IsAtEnd()) {
		fRecordCount = fCurrentRecord;
		return kIEEndOfData;
	}
	IE_FieldList& items = fSettings->GetImportItems();
	// The cell's row counts from the start of the block: record 250 of a block starting at 200
	// goes to row 50.
	size_t row = size_t(fCurrentRecord - fBlockStart);
	for (size_t c = 0; c < items.size(); ++c) {
		std::unique_ptr<VValueSingle> value(fRows->GetColumnValue(int16_t(c + 1)));
		if (!value)
			continue;
		// A column without a read kind gets -1, which turns the conversion below off.
		const sWORD kind = c < fReadKinds.size() ? fReadKinds[c] : sWORD(-1);
		if (kind >= 0 && kind != kIEKindPicture && kind != kIEKindBlob && !value->IsNull() && ColumnKindOfType(kind) != value->GetValueKind()) {
			// The column's values in the kind it is read in.
			std::unique_ptr<VValueSingle> converted(NewValueOfIEKind(kind));
			if (converted) {
				converted->FromValue(*value);
				value = std::move(converted);
			}
		}
		items[c]->StoreValue(row, *value);
	}
	++fCurrentRecord;
	UpdateEstimate();
	return kIEOK;
}

sLONG CODBC_IE::SkipRecord()
{
	if (!fRows || fRows->NextRow() != 0 || fRows->IsAtEnd())
		return kIEEndOfData;
	++fCurrentRecord;
	return kIEOK;
}

void CODBC_IE::SetImportColumn(sLONG inColumn, sWORD inKind)
{
	// Before Analyze has filled fReadKinds the list is empty, so each call is ignored; kinds must
	// be set after it.
	if (inColumn < 1 || size_t(inColumn) > fReadKinds.size())
		return;
	fReadKinds[size_t(inColumn - 1)] = inKind;
}

void CODBC_IE::SetImportColumnsFromItems()
{
	const IE_FieldList& items = fSettings->GetImportItems();
	const IE_Structure* structure = fSettings->GetStructure();
	for (size_t c = 0; c < items.size(); ++c) {
		const IE_Item& mapping = items[c]->GetItem();
		sWORD kind = items[c]->GetKind();
		sWORD fieldKind = -1;
		sWORD length = 0;
		// The field's kind wins when the structure knows the field. Otherwise the kind of the item
		// itself stands.
		if (mapping.IsField() && structure && structure->GetField(mapping.GetTableNumber(), mapping.GetField(), &fieldKind, &length, nullptr) && fieldKind >= 0)
			kind = fieldKind;
		SetImportColumn(sLONG(c + 1), kind);
	}
}

bool CODBC_IE::Import(IE_RecordSource& ioRecords)
{
	// Taken again at the start of the run, because the mapping can have changed since the
	// analysis.
	SetImportColumnsFromItems();
	return IE::Import(ioRecords);
}

bool CODBC_IE::Export(IE_RecordSource& ioRecords)
{
	VString quoted;
	if (!fConnection || !fColumns || !QuoteName(fTableName, GetQuote(), quoted))
		return ReportIEError(fContext, 6, VE_OK, fTableName);
	IE_FieldList& items = fSettings->GetExportItems();
	VExportTable table(fConnection);
	std::vector<size_t> bound; // the items given a column, in parameter order
	for (size_t c = 0; c < items.size(); ++c) {
		// Unmapped items get no parameter, so parameters and items number differently: with items
		// 0 and 2 mapped, parameters 1 and 2 stand for them.
		if (!items[c]->GetItem().IsMapped())
			continue;
		uBYTE kind = uBYTE(items[c]->GetKind());
		// An ODBC item names its own column; another kind of item goes to the column of its
		// position, item 2 to column 3.
		const auto* column = dynamic_cast<const IE_ODBCBaseField*>(items[c].get());
		table.AddColumn(int16_t(column ? column->GetODBCColumn() : sWORD(c + 1)), kind, IsTextKind(kind) ? 32000 : 0);
		bound.push_back(c);
	}
	// The rows go in one transaction of the source, unless its connection already holds one;
	// a block's rows in one execution when the driver takes parameter sets.
	bool ownTransaction = fConnection->IsAutoCommit();
	// The steps stop at the first failure, and autocommit is put back on before the error is
	// reported.
	if ((ownTransaction && fConnection->SetAutoCommitOff() != 0) || table.SetTable(quoted) != 0 || table.PrepareInsert(*fColumns, uint16_t(GetBlockSize())) != 0) {
		if (ownTransaction)
			(void)fConnection->SetAutoCommitOn();
		return ReportIEError(fContext, 0, VE_OK, VString("the table of the data source cannot be written: ") + fTableName);
	}
	fRecordCount = ioRecords.CountRecords();
	fIdle = false;
	bool ok = true;
	const sLONG perExecute = table.GetRowsPerExecute();
	BeginProgress();
	for (sLONG first = 0; ok && !fStopped && first < fRecordCount; first += GetBlockSize()) {
		if (LoadBlock(ioRecords, first) != kIEOK)
			break;
		const sLONG rows = fCurrentRecord - fBlockStart;
		for (sLONG start = 0; ok && start < rows; start += perExecute) {
			// With 40 rows per execution, a block of 100 goes in groups of 40, 40 and 20.
			const sLONG count = std::min(perExecute, rows - start);
			for (sLONG r = 0; ok && r < count; ++r) {
				for (size_t p = 0; ok && p < bound.size(); ++p) {
					StLanguageValue cell;
					const VValueSingle* value = items[bound[p]]->GetElement(size_t(start + r));
					if (value && !value->IsNull())
						ok = SetLanguageValueFromVValue(*value, *cell) == 0;
					else
						cell->fKind = lkNull;
					ok = ok && table.SetParameterValue(uint16_t(p + 1), *cell, uint16_t(r + 1)) == 0;
				}
			}
			ok = ok && table.Execute(uint16_t(count)) == 0;
			// A stop leaves ok true: the rows already executed are committed below, while the call
			// still returns false.
			if (ok && !StepProgress(first + start + count))
				break;
		}
	}
	EndProgress();
	fIdle = true;
	if (ownTransaction) {
		// The last operand keeps an earlier failure: a rollback that succeeds does not turn ok
		// back to true.
		ok = (ok ? fConnection->Commit() : fConnection->Rollback()) == 0 && ok;
		(void)fConnection->SetAutoCommitOn();
	}
	if (!ok)
		return ReportIEError(fContext, 0, VE_OK, VString("a record could not be written into the table of the data source: ") + fTableName);
	return !ioRecords.ShouldStop() && !fStopped;
}
