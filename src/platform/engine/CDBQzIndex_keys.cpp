/*
 * Looks up a record by the values of an index's key fields and returns its record number. Both
 * methods resolve the table and the field kinds under the catalog lock, check record access after
 * releasing it, then bind the key values in the kinds of their fields and take one step. FindKey
 * builds its SQL on each call, while ReadKey looks first for a read kept by the context and builds
 * SQL only when there is none. An error at one stage skips the later ones through err, and the
 * number stays kDBQzNoRecord.
 */
#include "platform/engine/CDBQzIndex.h"

#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include <algorithm>
#include <array>
#include <memory>

using namespace ulmo;

sLONG CDBQzIndex::FindKey(CDBQzBaseContext* inContext, const std::vector<const VValueSingle*>& inKey, VError* outError) const
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table;
	std::vector<sLONG> kinds;
	{
		DBQzCatalogLock lock;
		if (!fDatabase || fKeyword)
			err = VE_DBQZ_INVALID_ARGUMENT;
		else
			table = VRefPtr<CDBQzTable>(fDatabase->RetainTable(fTableNumber), false);
		// The loop below indexes inKey by the positions of fFieldNumbers, so both must have the
		// same length; a partial key is refused.
		if (err == VE_OK && (!table || inKey.size() != fFieldNumbers.size()))
			err = VE_DBQZ_INVALID_ARGUMENT;
		for (size_t i = 0; err == VE_OK && i < fFieldNumbers.size(); ++i) {
			VRefPtr<CDBQzField> field(table->RetainField(fFieldNumbers[i]), false);
			if (!field || !inKey[i])
				err = VE_DBQZ_INVALID_ARGUMENT;
			else
				kinds.push_back(field->GetKind());
		}
	}
	if (err == VE_OK)
		err = table->CheckRecordAccess(inContext);
	DBQzStatement* select = nullptr;
	if (err == VE_OK) {
		// The lowest number first, as a query's selection would give it.
		std::string sql = "SELECT rowid FROM main." + DBQzSQL::TableName(fTableNumber) + " INDEXED BY " + DBQzSQL::IndexName(fNumber) + " WHERE ";
		// IS, unlike =, lets a parameter bound as null match a null column. A key of two fields
		// gives two tests joined by AND, with parameters ?1 and ?2.
		for (size_t i = 0; i < fFieldNumbers.size(); ++i)
			sql += (i ? " AND " : "") + DBQzSQL::ColumnName(fFieldNumbers[i]) + " IS ?" + std::to_string(i + 1);
		// Several records may share a key, so the order decides which is returned: of records 12
		// and 7, it is 7. SQLite refuses to prepare the statement if the index named by INDEXED BY
		// cannot be used, instead of scanning the table.
		select = inContext->GetStatement(sql + " ORDER BY rowid LIMIT 1", &err);
	}
	sLONG number = kDBQzNoRecord;
	if (err == VE_OK) {
		for (size_t i = 0; i < kinds.size(); ++i) {
			std::unique_ptr<VValueSingle> typed(DBQzMakeFieldValue(kinds[i]));
			if (typed) {
				// Converts the caller's value to the field's kind, so that it is compared in the
				// form the column holds.
				typed->FromValue(*inKey[i]);
				DBQzBindFieldValue(*select, int(i + 1), kinds[i], *typed);
			} else {
				select->BindNull(int(i + 1));
			}
		}
		bool hasRow = false;
		err = select->Step(&hasRow);
		if (err == VE_OK && hasRow)
			number = sLONG(select->GetLong8(0));
		// Reached after a row, no row or a failed step alike, so the statement is not left in the
		// middle of a read.
		select->Reset();
	}
	if (outError)
		*outError = err;
	return number;
}

sLONG CDBQzIndex::ReadKey(CDBQzBaseContext* inContext, const std::vector<const VValueSingle*>& inKey, uLONG8 inFields, const std::function<void(const DBQzStatement& inRow)>& inRead, VError* outError) const
{
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table;
	// The key fields' kinds, asked each time: a field may have been retyped since the read was kept.
	constexpr size_t kKeptKinds = 8;
	// Keys of up to eight fields keep their kinds here, without a heap allocation.
	std::array<sLONG, kKeptKinds> someKinds{};
	std::vector<sLONG> moreKinds;
	sLONG* kinds = someKinds.data();
	{
		DBQzCatalogLock lock;
		// Null entries are refused here because the binding code dereferences each key value
		// unchecked.
		if (!fDatabase || fKeyword || inKey.size() != fFieldNumbers.size() || std::find(inKey.begin(), inKey.end(), nullptr) != inKey.end())
			err = VE_DBQZ_INVALID_ARGUMENT;
		else
			table = VRefPtr<CDBQzTable>(fDatabase->RetainTable(fTableNumber), false);
		if (err == VE_OK && !table)
			err = VE_DBQZ_INVALID_ARGUMENT;
		if (err == VE_OK && fFieldNumbers.size() > kKeptKinds) {
			moreKinds.resize(fFieldNumbers.size());
			// The vector has its final size before its address is taken, and must not grow
			// afterwards or kinds would dangle.
			kinds = moreKinds.data();
		}
		for (size_t i = 0; err == VE_OK && i < fFieldNumbers.size(); ++i) {
			VRefPtr<CDBQzField> field(table->RetainField(fFieldNumbers[i]), false);
			if (field)
				kinds[i] = field->GetKind();
			else
				err = VE_DBQZ_INVALID_ARGUMENT;
		}
	}
	if (err == VE_OK)
		err = table->CheckRecordAccess(inContext);
	const CDBQzBaseContext::KeyRead* read = nullptr;
	// The requested fields are part of the lookup because they decide the columns of the SELECT;
	// the same key with another mask needs another statement.
	if (err == VE_OK && !(read = inContext->FindKeyRead(fNumber, fFieldNumbers, inFields))) {
		CDBQzBaseContext::KeyRead made;
		made.fIndex = fNumber;
		made.fKeyFields = fFieldNumbers;
		made.fFields = inFields;
		std::string sql = "SELECT rowid";
		{
			DBQzCatalogLock lock;
			for (sLONG field = 1; field <= 64 && err == VE_OK; ++field) {
				// Bit 0 stands for field 1. A mask of 5 (binary 101) selects fields 1 and 3, which
				// become columns 1 and 2 after the rowid in column 0.
				if ((inFields & (uLONG8(1) << (field - 1))) == 0)
					continue;
				VRefPtr<CDBQzField> column(table->RetainField(field), false);
				if (column)
					sql += ", " + DBQzSQL::ColumnName(field);
				else
					err = VE_DBQZ_INVALID_ARGUMENT;
			}
		}
		sql += " FROM main." + DBQzSQL::TableName(fTableNumber) + " INDEXED BY " + DBQzSQL::IndexName(fNumber) + " WHERE ";
		for (size_t i = 0; i < fFieldNumbers.size(); ++i)
			sql += (i ? " AND " : "") + DBQzSQL::ColumnName(fFieldNumbers[i]) + " IS ?" + std::to_string(i + 1);
		if (err == VE_OK)
			read = inContext->KeepKeyRead(std::move(made), sql + " ORDER BY rowid LIMIT 1", &err);
	}
	sLONG number = kDBQzNoRecord;
	if (err == VE_OK) {
		DBQzStatement* select = read->fStatement;
		for (size_t i = 0; i < fFieldNumbers.size(); ++i) {
			const sLONG kind = kinds[i];
			switch (kind) {
				// Numbers bind as the number the key value gives.
				case DBK_LONG:
				case DBK_SUBTABLE_KEY:
					select->BindLong8(int(i + 1), inKey[i]->GetLong());
					break;
				case DBK_LONG8:
				case DBK_SUBTABLE:
					select->BindLong8(int(i + 1), inKey[i]->GetLong8());
					break;
				default: {
					std::unique_ptr<VValueSingle> typed(DBQzMakeFieldValue(kind));
					if (typed) {
						typed->FromValue(*inKey[i]);
						DBQzBindFieldValue(*select, int(i + 1), kind, *typed);
					} else {
						select->BindNull(int(i + 1));
					}
					break;
				}
			}
		}
		// Comes before the step, as in CDBQzQuery::Run, so that a read inside a walk's snapshot
		// sees the commits that have returned.
		inContext->PrepareRead();
		DBQzStatementUse use{ select };
		bool hasRow = false;
		err = select->Step(&hasRow);
		if (err == VE_OK && hasRow) {
			number = sLONG(select->GetLong8(0));
			// The statement still stands on its row here, so the callback must take what it needs
			// before returning.
			inRead(*select);
		}
	}
	if (outError)
		*outError = err;
	return number;
}
