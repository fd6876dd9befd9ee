#pragma once

// Names a piece of code of a database so that a context can run it. Only project methods
// are described so far: by code resource id (the method id) or by name, through the
// database's method list.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>

class VMethodInfo_resource;
class VQzDatabase;

class VCodeDescriptor : public ulmo::IRefCountable {
public:
	// Kinds of code.
	enum : int16_t { kProjectMethod = 1, kFormObjectMethod = 2, kFormMethod = 3, kDatabaseMethod = 5, kExecuteOnServer = 6, kTrigger = 7, kTagParser = 9 };

	VCodeDescriptor(int16_t inKind, VQzDatabase* inDatabase, int32_t inCodeResourceID)
	: fKind(inKind), fCodeResourceID(inCodeResourceID), fDatabase(inDatabase) {}

	virtual int32_t GetKindCode() const { return 871; }
	int16_t GetKind() const { return fKind; }
	int32_t GetCodeResourceID() const { return fCodeResourceID; }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	virtual void GetName(ulmo::VString& outName, bool inFull) const;
	// A database is set (kinds add their own conditions).
	virtual bool IsValid() { return fDatabase != nullptr; }
	virtual bool IsSameAs(VCodeDescriptor* inOther);
	// The project method information of the code resource id (one reference), or null.
	VMethodInfo_resource* GetMethodInfo() const;
	// Both made valid: same kind code, code resource id and database.
	bool Equals(VCodeDescriptor* inOther);

protected:
	int16_t fKind;
	int32_t fCodeResourceID;
	VQzDatabase* fDatabase;
};

class VProjectMethodDesc : public VCodeDescriptor {
public:
	// By code resource id, the name looked up when needed.
	VProjectMethodDesc(VQzDatabase* inDatabase, int32_t inCodeResourceID)
	: VCodeDescriptor(kProjectMethod, inDatabase, inCodeResourceID) {}
	VProjectMethodDesc(VQzDatabase* inDatabase, const ulmo::VString& inName, int32_t inCodeResourceID = 0)
	: VCodeDescriptor(kProjectMethod, inDatabase, inCodeResourceID), fName(inName), fNameKnown(true) {}

	void GetName(ulmo::VString& outName, bool inFull) const override;
	// The name is known, or found through the code resource id (then kept).
	bool IsValid() override;
	bool IsSameAs(VCodeDescriptor* inOther) override;
	// The name when valid; empty otherwise.
	void GetMethodName(ulmo::VString& outName);

private:
	ulmo::VString fName;
	bool fNameKnown = false;
};
