#pragma once

// A table of an ODBC data source (format 7) as the source or the target of a run: its rows
// are read through "select * from" the table and written through one prepared INSERT with
// the values bound. The table's name is always quoted with the source's quote character,
// that character doubled inside it.

#include "importexport/engine/IE.h"

#include <memory>
#include <vector>

class VColumnsList;
class VImportTable;
class VODBCConnection;
struct ODBCColumnInfo;

class CODBC_IE : public IE {
public:
	CODBC_IE(VDBLanguageContext* inContext, IE_Settings* inSettings, VODBCConnection* inConnection);
	~CODBC_IE() override;

	// The table of the data source, with a new list of its columns (read at its first use).
	void SetTableName(const ulmo::VString& inName);
	const ulmo::VString& GetTableName() const { return fTableName; }
	// The table's columns: their count, -1 without a list; the name and description of
	// column inIndex (1-based), null without a list or outside it.
	ulmo::sLONG GetColumnCount();
	const ulmo::VString* GetColumnName(ulmo::sLONG inIndex);
	const ODBCColumnInfo* GetColumnInfo(ulmo::sLONG inIndex);
	// The data source's tables, read over the connection at the first request; null without
	// a connection.
	const std::vector<ulmo::VString>* GetTablesList();
	void GetConnectionString(ulmo::VString& outText) const;
	ulmo::sLONG GetFormat() const override { return kIEFormatODBC; }
	// The table's rows opened for reading: 0, or -1 when it cannot be read.
	ulmo::sLONG OpenInput() override;
	// One import column per column of the table, of the kind of its SQL type.
	ulmo::sLONG Analyze() override;
	ulmo::sLONG ReadRecord() override;
	ulmo::sLONG SkipRecord() override;
	// The export items mapped go to the table's columns of their positions.
	bool Export(IE_RecordSource& ioRecords) override;
	// Each column read in the kind of the field its item goes to.
	bool Import(IE_RecordSource& ioRecords) override;
	// The kind the source's column (1-based) is read in from now on: its values become
	// values of that kind (a picture or a BLOB keeps the column's bytes). Analyze gives each
	// column its SQL type's kind again.
	void SetImportColumn(ulmo::sLONG inColumn, ulmo::sWORD inKind);
	// Every import column read in the kind of the field its item goes to, an unmapped one in
	// its own item's kind.
	void SetImportColumnsFromItems();

	// The name between quote characters, each inside doubled; false for a name that cannot
	// be quoted (empty, or holding a NUL).
	static bool QuoteName(const ulmo::VString& inName, char inQuote, ulmo::VString& outQuoted);
	// The language's kind of an SQL type.
	static ulmo::sWORD KindOfSQLType(ulmo::sLONG inSQLType);

private:
	char GetQuote() const;

	VODBCConnection* fConnection;
	ulmo::VString fTableName;
	std::unique_ptr<VColumnsList> fColumns;
	std::unique_ptr<VImportTable> fRows;
	std::vector<ulmo::sWORD> fReadKinds; // per column
	std::unique_ptr<std::vector<ulmo::VString>> fTables;
};
