#pragma once

// What a maintenance opening (verify, repair, compact) hands the structure opening: whether
// it writes, and the log its checks write their entries into.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <vector>

class CPseudoResDBQz;

class IMaintenanceTools {
public:
	virtual ~IMaintenanceTools() = default;
	// False for checks that only read: the structure then opens read-only.
	virtual bool WantsWriteAccess() const = 0;
	// An entry of the maintenance log, its text an item of a string list with "Name" and
	// "Name2" filled in.
	virtual void WriteErrorEntry(ulmo::sLONG inList, ulmo::sLONG inItem, const ulmo::VString& inName, const ulmo::VString& inName2) = 0;
	virtual void WriteWarningEntry(ulmo::sLONG inList, ulmo::sLONG inItem, const ulmo::VString& inName, const ulmo::VString& inName2) = 0;
};

// The log of a maintenance open, kept in memory for the tool's report. A failing step of the
// open is an error entry 8011/11 with "Name" = the step's name.
class VMaintenanceLog : public IMaintenanceTools {
public:
	struct Entry {
		bool fError = false;
		ulmo::sLONG fList = 0;
		ulmo::sLONG fItem = 0;
		std::string fName;
		std::string fName2;
	};

	explicit VMaintenanceLog(bool inWriteAccess = true)
		: fWriteAccess(inWriteAccess)
	{}

	bool WantsWriteAccess() const override { return fWriteAccess; }
	void MakeLogEntry(ulmo::sLONG inList, ulmo::sLONG inItem, const std::string& inName) { fEntries.push_back({ true, inList, inItem, inName, std::string() }); }
	void WriteErrorEntry(ulmo::sLONG inList, ulmo::sLONG inItem, const ulmo::VString& inName, const ulmo::VString& inName2) override;
	void WriteWarningEntry(ulmo::sLONG inList, ulmo::sLONG inItem, const ulmo::VString& inName, const ulmo::VString& inName2) override;

	const std::vector<Entry>& GetEntries() const { return fEntries; }
	// One line an entry: "error 8011/29 Name Name2".
	std::string Text() const;

private:
	bool fWriteAccess;
	std::vector<Entry> fEntries;
};

// Resource type as a log names it: its four characters, or "0x" and eight hexadecimal digits
// when one of them is a zero byte.
std::string ResourceTypeText(ulmo::uLONG inType);

// Finds the resources of the container sharing a type and an id. A writable container drops
// the duplicates of "CCQz" and "FOQz" (warning 8011/31) and gives the others a new id
// (warning 8011/30); a read-only one changes nothing and each pair is an error (8011/29).
// False when an error entry was written.
bool CheckDuplicateResources(CPseudoResDBQz* ioContainer, IMaintenanceTools& ioTools);
