#pragma once

// The names of the host database's structure and project methods as the parser and the token
// renderer ask for them: read from the open database at each question, so that a table, field
// or method added while the application runs is known at once. A subtable's storage is named
// by the subtable field that leads to it ([Table]Subtable'Field). Plug-in commands are the
// plug-in host's.

#include "language/parser/ICodeDatabase.h"

class VDBQzTableProxy;
class VQzDatabase;

class VDatabaseCodeNames : public ICodeDatabase {
public:
	// Over the given database, or, when null, the host database of the moment.
	explicit VDatabaseCodeNames(VQzDatabase* inDatabase = nullptr)
		: fDatabase(inDatabase)
	{}

	int16_t CountTables() const override;
	bool TableExists(int16_t inTable) const override;
	int16_t FindTableNumberByName(const ulmo::VString& inName) const override;
	void GetTableReferenceText(int16_t inTable, ulmo::VString& outText) const override;
	void GetFieldReferenceText(int16_t inTable, int16_t inField, ulmo::VString& outText) const override;
	int16_t GetFieldCount(int16_t inTable) const override;
	bool FieldExists(int16_t inTable, int16_t inField) const override;
	int16_t FindFieldNumberByName(int16_t inTable, const ulmo::VString& inName) const override;
	void GetFieldName(int16_t inTable, int16_t inField, ulmo::VString& outName) const override;
	int16_t GetSubtableOfField(int16_t inTable, int16_t inField) const override;
	bool FindMethodByName(const ulmo::VString& inName, ulmo::VString& outStoredName, bool& outVisible, bool& outFlagged) const override;
	// The plug-in host's commands, by plug-in number and index within the plug-in.
	bool FindPluginCommandByName(const ulmo::VString& inName, int16_t& outPlugin, int16_t& outCommand) const override;
	bool GetPluginCommandName(int16_t inPlugin, int16_t inCommand, ulmo::VString& outName) const override;
	void GetVisibleMethodNames(std::vector<ulmo::VString>& outNames) const override;
	void GetPluginCommandNames(std::vector<std::pair<int16_t, ulmo::VString>>& outCommands) const override;
	bool AcceptsDotSyntax() const override;

private:
	// A table as code names it: a main table, or a subtable's storage with the table and field
	// it hangs from.
	struct Table {
		VDBQzTableProxy* fProxy = nullptr;
		VDBQzTableProxy* fParent = nullptr;
		int16_t fParentField = 0;
	};
	VQzDatabase* GetDatabase() const;
	// A main table of the structure (no subtable storage); null for anything else.
	VDBQzTableProxy* GetMainTable(int16_t inTable) const;
	Table GetTable(int16_t inTable) const;
	// The storage table's number of a subtable field; 0 for any other field.
	static int16_t GetStorageNumber(VDBQzTableProxy* inTable, int16_t inField);
	// A field code can name: any field of a main table (a subtable field when its storage
	// exists), and the subfields of a storage but the owner link.
	static bool IsNamedField(const Table& inTable, int16_t inField);

	VQzDatabase* fDatabase;
};

// The names of the host database, for parsers made without a code database of their own
// while no tool has installed one (SetHostCodeDatabase); null when no database is open.
ICodeDatabase* GetStructureCodeDatabase();
