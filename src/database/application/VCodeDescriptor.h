#pragma once

// Names one piece of executable code of a database: a project method, a form or form object
// method, a trigger, a database method, code run for a server request, a tag-processed text.
// Contexts run code by descriptor, error messages and the call chain name code through it,
// and it writes itself to a stream and reads itself back.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <cstdint>

namespace ulmo {
class VStream;
}
class VDBQzTableProxy;
class VMethodInfo_resource;
class VQzDatabase;
class VQzTokens;

class VCodeDescriptor : public ulmo::IRefCountable {
public:
	// Kinds of code (the kind code written before a descriptor in a stream).
	enum : int16_t {
		kProjectMethod = 1,
		kFormObjectMethod = 2,
		kFormMethod = 3,
		kDatabaseMethod = 5,
		kExecuteOnServer = 6,
		kTrigger = 7,
		kTagParser = 9
	};

	VCodeDescriptor(int16_t inKind, VQzDatabase* inDatabase, int32_t inCodeResourceID)
		: fKind(inKind)
		, fCodeResourceID(inCodeResourceID)
		, fDatabase(inDatabase)
	{}

	// 871 project, database method and trigger; 870 form; 869 form object; 693 server and tag.
	virtual int32_t GetKindCode() const { return 871; }
	int16_t GetKind() const { return fKind; }
	int32_t GetCodeResourceID() const { return fCodeResourceID; }
	int32_t GetCodeStamp() const { return fCodeStamp; }
	// The code stamp becomes the stamp the database's resources give the code resource
	// ("CCQz" of the code resource id); 0 when they have none.
	void UpdateCodeStamp();
	VQzDatabase* GetDatabase() const { return fDatabase; }

	// Full: qualified with the table or the database where the kind says so.
	virtual void GetName(ulmo::VString& outName, bool inFull) const;
	// A project method whose name begins with "Compiler_".
	virtual bool IsCompilerMethod() const { return false; }
	// The name as the explorer and the debugger show it; empty for code that is not valid.
	virtual void GetDisplayPath(ulmo::VString& outPath);
	virtual VDBQzTableProxy* GetTable() const { return nullptr; }
	// The database has code under the code resource id.
	virtual bool IsCodeAvailable() const;
	virtual bool IsOfForm(int32_t) const { return false; }
	// The fields the kind writes (after the kind code); the stream's error.
	virtual ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase);
	virtual ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;
	// A database is set (kinds add their own conditions, and resolve names on the way).
	virtual bool IsValid() { return fDatabase != nullptr; }
	// The method path of the code, one name a level; false when there is none.
	virtual bool FillMethodPath(ulmo::VectorOfVString& outPath);
	// The same code: only descriptors of one class compare.
	virtual bool IsSameAs(VCodeDescriptor* inOther);
	virtual void GetMethodName(ulmo::VString& outName) { outName.Clear(); }

	// The project method information of the code resource id (one reference), or null.
	VMethodInfo_resource* GetMethodInfo() const;
	// Both made valid: same kind code, code resource id and database.
	bool Equals(VCodeDescriptor* inOther);
	// Same kind code and database, then IsSameAs.
	bool IsSameCode(VCodeDescriptor* inOther);

	// The code the descriptor's last run ran, not held (a reference would close a cycle: a
	// method's compiled form holds the descriptors of the methods it calls, itself included).
	// A run trusts it only while its database tells that it is still current, which holds it.
	const VQzTokens* PeekLastCode() const { return fLastCode.load(std::memory_order_relaxed); }
	void NoteLastCode(const VQzTokens* inCode) { fLastCode.store(inCode, std::memory_order_relaxed); }

protected:
	// Code of the descriptor's database only: a stream naming another one leaves it without.
	ulmo::VError ReadBase(ulmo::VStream& ioStream, VQzDatabase* inDatabase);
	ulmo::VError WriteBase(ulmo::VStream& ioStream) const;

	int16_t fKind;
	int32_t fCodeResourceID;
	int32_t fCodeStamp = 0;
	VQzDatabase* fDatabase;
	std::atomic<const VQzTokens*> fLastCode{ nullptr }; // runs of several threads share descriptors
};

class VProjectMethodDesc : public VCodeDescriptor {
public:
	VProjectMethodDesc()
		: VCodeDescriptor(kProjectMethod, nullptr, 0)
	{}
	// By code resource id, the name looked up when needed.
	VProjectMethodDesc(VQzDatabase* inDatabase, int32_t inCodeResourceID)
		: VCodeDescriptor(kProjectMethod, inDatabase, inCodeResourceID)
	{}
	VProjectMethodDesc(VQzDatabase* inDatabase, const ulmo::VString& inName, int32_t inCodeResourceID = 0)
		: VCodeDescriptor(kProjectMethod, inDatabase, inCodeResourceID)
		, fName(inName)
		, fNameKnown(true)
	{}

	void GetName(ulmo::VString& outName, bool inFull) const override;
	bool IsCompilerMethod() const override;
	void GetDisplayPath(ulmo::VString& outPath) override;
	ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase) override;
	// The name is known, or found through the code resource id (then kept).
	bool IsValid() override;
	bool FillMethodPath(ulmo::VectorOfVString& outPath) override;
	bool IsSameAs(VCodeDescriptor* inOther) override;
	// The name when valid; empty otherwise.
	void GetMethodName(ulmo::VString& outName) override;

private:
	ulmo::VString fName;
	bool fNameKnown = false;
};

class VDatabaseMethodDesc : public VCodeDescriptor {
public:
	VDatabaseMethodDesc()
		: VCodeDescriptor(kDatabaseMethod, nullptr, 0)
	{}
	// inCodeID: the code resource the database's method table names for the slot.
	VDatabaseMethodDesc(VQzDatabase* inDatabase, int16_t inNumber, int32_t inCodeID = 0)
		: VCodeDescriptor(kDatabaseMethod, inDatabase, inCodeID)
		, fNumber(inNumber)
	{}

	int16_t GetNumber() const { return fNumber; }
	void GetName(ulmo::VString& outName, bool inFull) const override;
	void GetDisplayPath(ulmo::VString& outPath) override;
	ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase) override;
	ulmo::VError WriteToStream(ulmo::VStream& ioStream) const override;
	bool FillMethodPath(ulmo::VectorOfVString& outPath) override;
	bool IsSameAs(VCodeDescriptor* inOther) override;

private:
	int16_t fNumber = 0;
};

class VTriggerMethodDesc : public VCodeDescriptor {
public:
	VTriggerMethodDesc()
		: VCodeDescriptor(kTrigger, nullptr, 0)
	{}
	// inCodeID: the code resource of the table's trigger method, when known.
	explicit VTriggerMethodDesc(VDBQzTableProxy* inTable, int32_t inCodeID = 0);

	void GetName(ulmo::VString& outName, bool inFull) const override;
	void GetDisplayPath(ulmo::VString& outPath) override;
	VDBQzTableProxy* GetTable() const override { return fTable; }
	ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase) override;
	ulmo::VError WriteToStream(ulmo::VStream& ioStream) const override;
	bool IsValid() override { return fDatabase && fTable; }
	bool FillMethodPath(ulmo::VectorOfVString& outPath) override;
	bool IsSameAs(VCodeDescriptor* inOther) override;

private:
	VDBQzTableProxy* fTable = nullptr;
};

// Forms do not load yet: a form descriptor is resolved when made from names and ids, and
// one read from a stream stays unresolved. What form and form object descriptors share.
class VFormCodeDesc : public VCodeDescriptor {
public:
	VDBQzTableProxy* GetTable() const override { return fTable; }
	bool IsOfForm(int32_t inFormID) const override { return fFormID == inFormID; }
	bool IsValid() override { return fDatabase && fResolved; }
	int32_t GetFormID() const { return fFormID; }

protected:
	VFormCodeDesc(int16_t inKind, VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inFormName, int32_t inFormID, int32_t inCodeResourceID, bool inResolved)
		: VCodeDescriptor(inKind, inDatabase, inCodeResourceID)
		, fTable(inTable)
		, fFormID(inFormID)
		, fFormName(inFormName)
		, fResolved(inResolved)
	{}
	// The base fields, the table reference and the form id; the names are looked up again.
	ulmo::VError ReadFormFields(ulmo::VStream& ioStream, VQzDatabase* inDatabase);
	ulmo::VError WriteFormFields(ulmo::VStream& ioStream) const;
	// The table's name (for a table form) and the form name.
	void AppendFormPath(ulmo::VectorOfVString& ioPath) const;
	// " (" the database's name ")" for a component's form.
	void AppendDatabaseName(ulmo::VString& ioName) const;

	VDBQzTableProxy* fTable;
	int32_t fFormID;
	ulmo::VString fFormName;
	bool fResolved;
};

class VFormMethodDesc : public VFormCodeDesc {
public:
	VFormMethodDesc()
		: VFormCodeDesc(kFormMethod, nullptr, nullptr, ulmo::VString(), 0, 0, false)
	{}
	VFormMethodDesc(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inFormName, int32_t inFormID = 0, int32_t inCodeResourceID = 0)
		: VFormCodeDesc(kFormMethod, inDatabase, inTable, inFormName, inFormID, inCodeResourceID, true)
	{}

	int32_t GetKindCode() const override { return 870; }
	void GetName(ulmo::VString& outName, bool inFull) const override;
	void GetDisplayPath(ulmo::VString& outPath) override;
	ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase) override { return ReadFormFields(ioStream, inDatabase); }
	ulmo::VError WriteToStream(ulmo::VStream& ioStream) const override { return WriteFormFields(ioStream); }
	bool FillMethodPath(ulmo::VectorOfVString& outPath) override;
	bool IsSameAs(VCodeDescriptor* inOther) override;
};

class VFormObjectMethodDesc : public VFormCodeDesc {
public:
	VFormObjectMethodDesc()
		: VFormCodeDesc(kFormObjectMethod, nullptr, nullptr, ulmo::VString(), 0, 0, false)
	{}
	VFormObjectMethodDesc(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inFormName, const ulmo::VString& inObjectName,
		const ulmo::VString& inMethodName = ulmo::VString(), int32_t inFormID = 0, int32_t inCodeResourceID = 0)
		: VFormCodeDesc(kFormObjectMethod, inDatabase, inTable, inFormName, inFormID, inCodeResourceID, true)
		, fObjectName(inObjectName)
		, fMethodName(inMethodName)
	{}

	int32_t GetKindCode() const override { return 869; }
	void GetName(ulmo::VString& outName, bool inFull) const override;
	void GetDisplayPath(ulmo::VString& outPath) override;
	ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase) override;
	ulmo::VError WriteToStream(ulmo::VStream& ioStream) const override;
	bool FillMethodPath(ulmo::VectorOfVString& outPath) override;
	bool IsSameAs(VCodeDescriptor* inOther) override;
	// The form's name, a point and the method name.
	void GetMethodName(ulmo::VString& outName) override;
	// The same object of the same form with another method.
	VFormObjectMethodDesc* MakeSibling(const ulmo::VString& inMethodName) const;

private:
	ulmo::VString fObjectName;
	ulmo::VString fMethodName;
};

// Code run for a request executed on the server, and a tag-processed text: a name only.
class VExecuteOnServerDesc : public VCodeDescriptor {
public:
	explicit VExecuteOnServerDesc(VQzDatabase* inDatabase, int16_t inKind = kExecuteOnServer)
		: VCodeDescriptor(inKind, inDatabase, 0)
	{}
	int32_t GetKindCode() const override { return 693; }
	void GetName(ulmo::VString& outName, bool inFull) const override;
	void GetDisplayPath(ulmo::VString& outPath) override { GetName(outPath, true); }
	ulmo::VError ReadFromStream(ulmo::VStream& ioStream, VQzDatabase* inDatabase) override;
	ulmo::VError WriteToStream(ulmo::VStream& ioStream) const override;
	bool IsSameAs(VCodeDescriptor*) override { return false; }
};

class VTagParserDesc : public VExecuteOnServerDesc {
public:
	explicit VTagParserDesc(VQzDatabase* inDatabase)
		: VExecuteOnServerDesc(inDatabase, kTagParser)
	{}
};

// An empty descriptor of kind 1, 2, 3, 5 or 7 (one reference); null for any other kind.
VCodeDescriptor* NewDescriptorOfKind(int16_t inKind);
// The kind code as a word, then the descriptor's fields.
ulmo::VError WriteDescriptor(ulmo::VStream& ioStream, const VCodeDescriptor* inDescriptor);
// A descriptor (one reference) of code of inDatabase; null on a stream error, for kinds 6
// and 9 and any kind NewDescriptorOfKind does not know. A descriptor naming another
// database than inDatabase comes back without database (invalid).
ulmo::VError ReadDescriptor(ulmo::VStream& ioStream, VQzDatabase* inDatabase, VCodeDescriptor** outDescriptor);
// The name of database method N ("DatabaseMethodNames"); the output is left for another N.
void GetDatabaseMethodName(int16_t inNumber, ulmo::VString& outName);
