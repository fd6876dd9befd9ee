#pragma once

// A file of a server's special folder as the server lists it: its name, the name of the
// alias that led to it (empty for none), its modification time and its fork sizes. Its
// stream form: the name, the alias name and the time in the value stream form, then the two
// sizes, 8 bytes each; a record with an empty name ends a list.

#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include <map>
#include <string>

class VRemoteFileInfo {
public:
	VRemoteFileInfo() = default;
	VRemoteFileInfo(const ulmo::VString& inName, const ulmo::VTime& inTime, ulmo::sLONG8 inDataSize)
		: fName(inName)
		, fTime(inTime)
		, fDataSize(inDataSize)
	{}

	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetAliasName() const { return fAliasName; }
	const ulmo::VTime& GetTime() const { return fTime; }
	ulmo::sLONG8 GetDataSize() const { return fDataSize; }
	ulmo::sLONG8 GetResourceSize() const { return fResourceSize; }
	bool IsEnd() const { return fName.IsEmpty(); }
	// The same file: name, time and sizes.
	bool operator==(const VRemoteFileInfo& inOther) const;

	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;
	// A negative size is bad data.
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream& ioStream);
	// The description of a file on this machine; false when it is no regular file.
	static bool FromFile(const std::string& inPath, VRemoteFileInfo& outInfo);

private:
	ulmo::VString fName;
	ulmo::VString fAliasName;
	ulmo::VTime fTime;
	ulmo::sLONG8 fDataSize = 0;
	ulmo::sLONG8 fResourceSize = 0;
};

// By name (UTF-8).
using RemoteFileMap = std::map<std::string, VRemoteFileInfo>;
