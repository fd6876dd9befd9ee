#pragma once

// The project methods offered as web services, each with its parameters as the outside sees
// them (number, direction, kind, published name, bound variable), derived from the method's
// own declarations and kept per method as a 'PrTo' pseudo-resource, which storing the
// method's code removes. One registry per process, made when the host database opens.
// A cell is never changed once published: deriving again makes a new cell, so that a call
// that holds the old one works on a list nothing changes underneath.

#include "platform/base/VString.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class VQzDatabase;
class VQzTokens;

struct VProcInfoArgument {
	ulmo::VString fPublishedName;
	ulmo::VString fVariableName;
	int16_t fNumber = -1; // $N, -1 for a variable
	ulmo::sLONG fDirection = 0; // 0 input, 1 output
	ulmo::uBYTE fKind = 0;

	// "Qz_arg" and the number, or "$" and the number, when empty.
	ulmo::VString GetPublishedName() const;
	ulmo::VString GetVariableName() const;
};

class VProcInfoCell {
public:
	VProcInfoCell(VQzDatabase* inDatabase, ulmo::sLONG inMethodID, const ulmo::VString& inName)
		: fDatabase(inDatabase)
		, fMethodID(inMethodID)
		, fName(inName)
	{}

	VQzDatabase* GetDatabase() const { return fDatabase; }
	ulmo::sLONG GetMethodID() const { return fMethodID; }
	const ulmo::VString& GetName() const { return fName; }
	const std::vector<VProcInfoArgument>& GetArguments() const { return fArguments; }

	// The arguments the method's code declares, line by line.
	void DeriveArguments(const VQzTokens& inCode);
	// The 'PrTo' form: per argument "IN" or "OUT", published name, variable name, kind.
	std::string ToResourceData() const;
	void LoadFromResource(const void* inData, size_t inSize);
	// The method's comment, read from its database ("" without one).
	ulmo::VString GetComment() const;

	// Found or appended.
	VProcInfoArgument& GetArgumentByNumber(int16_t inNumber);
	VProcInfoArgument& GetArgumentByName(const ulmo::VString& inName);
	const VProcInfoArgument* FindArgumentByNumber(int16_t inNumber) const;
	const VProcInfoArgument* FindInputArgumentByName(const ulmo::VString& inName) const;
	int16_t GetHighestInputNumber() const;

private:
	VQzDatabase* const fDatabase;
	const ulmo::sLONG fMethodID;
	const ulmo::VString fName;
	std::vector<VProcInfoArgument> fArguments;
};

using ProcInfoCellRef = std::shared_ptr<const VProcInfoCell>;

class VProcInfoManager {
public:
	explicit VProcInfoManager(VQzDatabase* inDatabase);

	// The registry of the host database (null before CreatePublishedMethodRegistry).
	static VProcInfoManager* Get();
	// A new registry for the database, loaded from its 'PrTo' resources, in the process-wide slot.
	static void CreatePublishedMethodRegistry(VQzDatabase* inDatabase);

	VQzDatabase* GetDatabase() const { return fDatabase; }
	// 1 to 31 characters, among the methods offered as web services.
	ProcInfoCellRef FindPublishedMethodByName(const ulmo::VString& inName) const;
	ProcInfoCellRef FindCell(VQzDatabase* inDatabase, ulmo::sLONG inMethodID) const;
	void InsertCell(const ProcInfoCellRef& inCell);
	void RemoveCell(VQzDatabase* inDatabase, ulmo::sLONG inMethodID);
	// A cell per method offered as a web service: from its 'PrTo' resource, or derived from
	// its code and then kept as one (code stored since removed it).
	void LoadAllFromResources();

	// The methods of the WSDL, in the method list's order: offered as web services,
	// published in WSDL, named as XML tags.
	std::vector<ProcInfoCellRef> GetWSDLMethods();
	// Refreshes the kind table and the publication errors; true when there are errors.
	bool CollectPublishedKinds();
	const ulmo::VString& GetErrorText() const { return fErrorText; }
	// The distinct kinds of the published arguments (5 marks a free slot).
	const std::array<ulmo::uBYTE, 100>& GetKindTable() const { return fKinds; }

private:
	static size_t BucketOf(ulmo::sLONG inMethodID);
	// From the method's 'PrTo' resource, else derived from its code and kept as one.
	ProcInfoCellRef MakeCell(ulmo::sLONG inMethodID, const ulmo::VString& inName) const;

	std::array<ulmo::uBYTE, 100> fKinds;
	std::array<std::vector<ProcInfoCellRef>, 43> fBuckets;
	bool fCollecting = false;
	VQzDatabase* const fDatabase;
	ulmo::VString fErrorText;
};
