#pragma once

// The catalogue of a data source as the ODBC import and export read it: its tables, the
// columns of one table, and the tables' rows read and written through "select * from" and a
// parameterised "INSERT INTO".

#include "sql/odbc/VODBCConnection.h"

#include "values/LanguageValue.h"

#include <memory>
#include <vector>

// The tables of the data source (type "TABLE"), one row each, the name in column 3.
class VTablesList : public VODBCRecordSet {
public:
	explicit VTablesList(VODBCConnection* inConnection)
		: VODBCRecordSet(inConnection)
	{}
	int16_t Execute() override;
	// The names, in the driver's order; empty when the list cannot be read.
	std::vector<ulmo::VString> ReadNames();
};

struct ODBCColumnInfo {
	ulmo::VString fName;
	int16_t fSQLType = 0;
	ulmo::VString fTypeName;
	int32_t fSize = 0;
	int32_t fDigits = 0;
	ulmo::VString fNullable; // "YES", "NO"
};

// The columns of one table, in the driver's order.
class VColumnsList : public VODBCRecordSet {
public:
	VColumnsList(VODBCConnection* inConnection, const ulmo::VString& inTable);
	int16_t Execute() override;
	// Column n (1-based), loading the list when needed; null outside the columns.
	const ODBCColumnInfo* GetColumnInfo(int32_t inNumber);
	int32_t GetColumnCount();

private:
	void LoadColumns();

	ulmo::VString fTable;
	bool fLoaded = false;
	std::vector<ODBCColumnInfo> fColumns;
};

// A name as the driver reads it: a plain identifier (letters, digits, underscores, not
// beginning with a digit) stays bare; any other is put between quote characters, a quote
// character inside it doubled. A name that is already one whole quoted identifier is kept.
ulmo::VString QuoteIdentifier(const ulmo::VString& inName, char inQuote);

// Reads a whole table of the data source, a row at a time, each column as a toolkit value.
class VImportTable {
public:
	explicit VImportTable(VODBCConnection* inConnection);
	void SetColumnKind(int16_t inColumn, uBYTE inKind);
	uBYTE GetColumnKind(int16_t inColumn) const;
	// Prepares "select * from <name>": 0 or 1 (then every later step answers 1).
	int16_t SetTable(const ulmo::VString& inName);
	// The select prepared again and run from its first row: 0 or 1.
	int16_t Start();
	// Runs the prepared select: 0 or 1 (nothing prepared, or the driver's failure).
	int16_t ExecuteSelect();
	int16_t NextRow();
	bool IsAtEnd() const;
	// The column of the current row (the caller owns it); null for NULL or a failure.
	ulmo::VValueSingle* GetColumnValue(int16_t inColumn);
	int16_t CountColumns();
	// The rows given up (the connection's statement closed, so that it serves its next one)
	// and the stop cleared.
	void Close();
	const ulmo::VString& GetSelectText() const { return fSelect; }
	char GetQuoteChar() const { return fQuote; }

private:
	VODBCConnection* fConnection;
	std::map<int16_t, uBYTE> fKinds;
	ulmo::VString fSelect;
	char fQuote = '"';
	bool fStopped = false;
};

// Writes rows into chosen columns of a table of the data source, the values bound as
// parameters of one prepared INSERT.
class VExportTable {
public:
	explicit VExportTable(VODBCConnection* inConnection);
	// The connection's statement sends one row a parameter set again.
	~VExportTable();
	VExportTable(const VExportTable&) = delete;
	VExportTable& operator=(const VExportTable&) = delete;
	// A target column (1-based in the table's columns) and the kind of the values given to it.
	void AddColumn(int16_t inTargetColumn, uBYTE inKind, uint32_t inSize);
	int16_t SetTable(const ulmo::VString& inName);
	// Builds and prepares the INSERT over the table's columns, its parameters holding up to
	// inRows rows when the driver takes parameter sets (GetRowsPerExecute then tells): 0, or 1
	// when a target column is not one of the table's.
	int16_t PrepareInsert(VColumnsList& inColumns, uint16_t inRows = 1);
	uint16_t GetRowsPerExecute() const { return fRows; }
	// The value of a parameter in a row (1-based); a null cell is sent as NULL.
	int16_t SetParameterValue(uint16_t inNumber, const LanguageValue& inCell, uint16_t inRow = 1);
	// The INSERT run once for rows 1 to inRows.
	int16_t Execute(uint16_t inRows = 1);
	const ulmo::VString& GetInsertText() const { return fInsert; }

private:
	struct Column {
		int16_t fTarget;
		uBYTE fKind;
		uint32_t fSize;
	};
	VODBCConnection* fConnection;
	std::vector<Column> fColumns;
	ulmo::VString fTable;
	ulmo::VString fInsert;
	char fQuote = '"';
	bool fPrepared = false;
	uint16_t fRows = 1;
};
