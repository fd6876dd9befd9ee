// qzform listbox ... --sql FILE QUERY: the query run on the SQLite database FILE (opened read
// only) and its result loaded into the list box as the SQL commands load one: the list box
// shaped to the result's columns and rows, then each value stored into its cell (integers as
// 64-bit integers, reals, texts, BLOBs; NULL as no value). --elements prints each column's
// array, element by element.

#include "QzForm.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/paint/VPicture.h"
#include "platform/base/VString.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace ulmo;

namespace qzform {

namespace {

class StatementDescription final : public IGridResultDescription {
public:
	explicit StatementDescription(sqlite3_stmt* inStatement)
		: fStatement(inStatement)
	{}
	VString GetResultColumnName(int32_t inColumn) const override
	{
		const char* name = sqlite3_column_name(fStatement, inColumn - 1);
		return VString(name ? name : "");
	}

private:
	sqlite3_stmt* fStatement;
};

// The toolkit value of a result value; null for NULL.
VValueSingle* ColumnValue(sqlite3_stmt* inStatement, int inColumn)
{
	switch (sqlite3_column_type(inStatement, inColumn)) {
		case SQLITE_INTEGER: return new VLong8(sqlite3_column_int64(inStatement, inColumn));
		case SQLITE_FLOAT: return new VReal(sqlite3_column_double(inStatement, inColumn));
		case SQLITE_TEXT: {
			const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(inStatement, inColumn));
			auto* value = new VString;
			value->FromUTF8(text ? text : "", VSize(sqlite3_column_bytes(inStatement, inColumn)));
			return value;
		}
		case SQLITE_BLOB: {
			auto* blob = new VBlobWithPtr;
			const void* bytes = sqlite3_column_blob(inStatement, inColumn);
			if (bytes && blob->PutData(bytes, VSize(sqlite3_column_bytes(inStatement, inColumn))) != VE_OK) {
				delete blob;
				return nullptr;
			}
			return blob;
		}
		default: return nullptr;
	}
}

} // namespace

int LoadSQLResult(VFormGrid& ioListBox, const std::string& inFile, const std::string& inQuery)
{
	sqlite3* database = nullptr;
	if (sqlite3_open_v2(inFile.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
		std::fprintf(stderr, "qzform: cannot open %s: %s\n", inFile.c_str(), database ? sqlite3_errmsg(database) : "no memory");
		sqlite3_close(database);
		return 1;
	}
	std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(database, &sqlite3_close);
	sqlite3_stmt* statement = nullptr;
	if (sqlite3_prepare_v2(database, inQuery.c_str(), -1, &statement, nullptr) != SQLITE_OK || !statement) {
		std::fprintf(stderr, "qzform: the query does not run: %s\n", sqlite3_errmsg(database));
		return 1;
	}
	std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> finalizer(statement, &sqlite3_finalize);
	// The rows are counted first: the list box is shaped before the values come.
	int32_t rows = 0;
	int step = SQLITE_ROW;
	while ((step = sqlite3_step(statement)) == SQLITE_ROW)
		++rows;
	if (step != SQLITE_DONE) {
		std::fprintf(stderr, "qzform: the query failed: %s\n", sqlite3_errmsg(database));
		return 1;
	}
	const int columns = sqlite3_column_count(statement);
	const StatementDescription description(statement);
	if (!ioListBox.SetResultColumnsAndRows(columns, rows, nullptr, &description))
		return 1;
	(void)sqlite3_reset(statement);
	for (int32_t row = 1; (step = sqlite3_step(statement)) == SQLITE_ROW && row <= rows; ++row)
		for (int column = 0; column < columns; ++column)
			ioListBox.SetResultCell(column + 1, row, ColumnValue(statement, column), nullptr, true);
	ioListBox.FlushResultArrays();
	bool redrawn = false;
	(void)ioListBox.SynchronizeWithData(redrawn, 0);
	return 0;
}

nlohmann::ordered_json ColumnElementsToJSON(const VFormGrid& inListBox, int32_t inColumn)
{
	using ojson = nlohmann::ordered_json;
	VDataSource* source = inListBox.GetColumnArraySource(inColumn);
	if (!source)
		return nullptr;
	VDataSource_array array(source);
	const int32_t size = array.GetArraySize();
	const uBYTE kind = array.GetValueKind(nullptr);
	ojson elements = ojson::array();
	for (int32_t i = 1; i <= size; ++i) {
		if (kind == lkPictureArray) {
			// A picture's data size, 0 for an empty element.
			StLanguageValue element;
			const auto* picture = array.GetElementValue(i, *element) == 0 && element->fKind == lkPicture ? static_cast<const VPicture*>(GetCellPointer(*element)) : nullptr;
			elements.push_back(ojson{ { "picture", picture ? int64_t(picture->GetDataSize()) : 0 } });
			continue;
		}
		VValueSingle* value = nullptr;
		if (array.GetElementVValue(i, &value, false) != 0 || !value) {
			elements.push_back(nullptr);
			continue;
		}
		std::unique_ptr<VValueSingle> owned(value);
		switch (kind) {
			case lkRealArray: elements.push_back(value->GetReal()); break;
			case lkIntegerArray:
			case lkLongArray:
			case lkInt64Array: elements.push_back(value->GetLong8()); break;
			case lkBooleanArray: elements.push_back(value->GetBoolean()); break;
			default: {
				VString text;
				value->GetString(text);
				elements.push_back(text.ToUTF8());
			}
		}
	}
	return { { "kind", kind }, { "elements", elements } };
}

} // namespace qzform
