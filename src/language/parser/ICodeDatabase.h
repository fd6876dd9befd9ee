#pragma once

// What the code parser and the renderer ask of the database the code belongs to: its
// structure (tables, fields, subtables, by number and by name), its project methods, its
// plug-in commands and its object-notation default. The database application implements
// it; until then VListCodeDatabase serves from a names file.

#include "platform/base/VString.h"

using ulmo::uBYTE;
using ulmo::UniChar;

#include <cstdint>
#include <utility>
#include <vector>

class ICodeDatabase {
public:
	virtual ~ICodeDatabase() = default;

	virtual int16_t CountTables() const = 0;
	// Main tables and subtables alike.
	virtual bool TableExists(int16_t inTable) const = 0;
	virtual int16_t FindTableNumberByName(const ulmo::VString& inName) const = 0; // 0 none
	// "[" name "]" for a main table, the parent's field designation for a subtable.
	virtual void GetTableReferenceText(int16_t inTable, ulmo::VString& outText) const = 0;
	// The table part, the subtable quote "'" when the table is a subtable, the field name.
	virtual void GetFieldReferenceText(int16_t inTable, int16_t inField, ulmo::VString& outText) const = 0;
	virtual int16_t GetFieldCount(int16_t inTable) const = 0;
	virtual bool FieldExists(int16_t inTable, int16_t inField) const = 0;
	virtual int16_t FindFieldNumberByName(int16_t inTable, const ulmo::VString& inName) const = 0; // 0 none
	virtual void GetFieldName(int16_t inTable, int16_t inField, ulmo::VString& outName) const = 0;
	// The subtable a subtable field leads to; 0 for any other field.
	virtual int16_t GetSubtableOfField(int16_t inTable, int16_t inField) const = 0;

	// A project method by name: its stored spelling, whether it is visible and whether its
	// fourth attribute byte (the flagged-methods option) is set.
	virtual bool FindMethodByName(const ulmo::VString& inName, ulmo::VString& outStoredName, bool& outVisible, bool& outFlagged) const = 0;

	// A plug-in command by name as (plug-in number, command number in it); false when none.
	virtual bool FindPluginCommandByName(const ulmo::VString& inName, int16_t& outPlugin, int16_t& outCommand) const = 0;
	virtual bool GetPluginCommandName(int16_t inPlugin, int16_t inCommand, ulmo::VString& outName) const = 0;
	// What the method editor proposes: the visible project methods' names and the plug-in
	// commands (plug-in number, name), in the database's order.
	virtual void GetVisibleMethodNames(std::vector<ulmo::VString>& outNames) const = 0;
	virtual void GetPluginCommandNames(std::vector<std::pair<int16_t, ulmo::VString>>& outCommands) const = 0;

	virtual bool AcceptsDotSyntax() const = 0;
};

// The host database: used by parsers and renderers made without one. Not owned. While none
// is set, the names of the open host database (VDatabaseCodeNames.h).
ICodeDatabase* GetHostCodeDatabase();
void SetHostCodeDatabase(ICodeDatabase* inDatabase);
