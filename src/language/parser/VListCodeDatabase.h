#pragma once

// Structure, project methods and plug-in commands held in lists, read from a names file.
// It stands in for the database application until that exists, behind ICodeDatabase.
//
// Names file lines (other lines are left to other readers):
//   table T Name                 a main table
//   field T F Name               field F of table T
//   subtable T F S Name          field F of table T is a subtable field leading to table S
//   method [hidden] [flagged] Name
//   plugin P C Name              command C of plug-in P
//   dotsyntax on|off

#include "language/parser/ICodeDatabase.h"

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class VListCodeDatabase : public ICodeDatabase {
public:
	bool LoadNamesFile(const std::filesystem::path& inPath);

	void AddTable(int16_t inTable, const ulmo::VString& inName);
	void AddField(int16_t inTable, int16_t inField, const ulmo::VString& inName, int16_t inSubtable = 0);
	void AddMethod(const ulmo::VString& inName, bool inVisible = true, bool inFlagged = false);
	void AddPluginCommand(int16_t inPlugin, int16_t inCommand, const ulmo::VString& inName);
	void SetAcceptsDotSyntax(bool inOn) { fDotSyntax = inOn; }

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
	bool FindPluginCommandByName(const ulmo::VString& inName, int16_t& outPlugin, int16_t& outCommand) const override;
	bool GetPluginCommandName(int16_t inPlugin, int16_t inCommand, ulmo::VString& outName) const override;
	void GetVisibleMethodNames(std::vector<ulmo::VString>& outNames) const override;
	void GetPluginCommandNames(std::vector<std::pair<int16_t, ulmo::VString>>& outCommands) const override;
	bool AcceptsDotSyntax() const override { return fDotSyntax; }

private:
	struct Field {
		ulmo::VString fName;
		int16_t fSubtable = 0;
	};
	struct Table {
		ulmo::VString fName;
		int16_t fParent = 0; // for a subtable: the table and field it hangs from
		int16_t fParentField = 0;
		std::map<int16_t, Field> fFields;
	};
	struct Method {
		ulmo::VString fName;
		bool fVisible;
		bool fFlagged;
	};
	struct PluginCommand {
		int16_t fPlugin;
		int16_t fCommand;
		ulmo::VString fName;
	};
	const Table* GetTable(int16_t inTable) const;

	std::map<int16_t, Table> fTables;
	std::vector<Method> fMethods;
	// Folded name to the first method of that name in fMethods: lookups take one hash.
	std::unordered_map<std::u16string, size_t> fMethodIndex;
	std::vector<PluginCommand> fPluginCommands;
	bool fDotSyntax = false;
};
