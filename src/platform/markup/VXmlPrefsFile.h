#pragma once

// An XML preference store bound to a file: loaded whole, saved only when its text changed.

#include "platform/base/VFile.h"
#include "platform/base/VRefCountable.h"
#include "platform/markup/VXmlPrefs.h"

namespace ulmo {

class VXmlPrefsFile : public VXmlPrefs {
public:
	// inNamespaceURI (may be null) is the root's namespace should a write create the document.
	explicit VXmlPrefsFile(VFile* inFile, const char* inNamespaceURI = nullptr);

	VFile* GetFile() const { return fFile.Get(); }

	// A missing file is an empty store (true); a file that does not parse answers false.
	bool Load(bool inDTD);
	// Writes the pretty-printed document in its own encoding (else UTF-8, with its mark), beside
	// the file and renamed into place; identical content is not written again, and an empty
	// store deletes the file. The error of the write or the delete (VE_OK when nothing changed).
	VError Save();

private:
	VRefPtr<VFile> fFile;
};

// The string entries of a property list ("Info.plist": <plist><dict><key>..</key><string>..).
// The key's <key>, its <string> and the first <dict> with children; false when the key (or its
// string) is not there.
bool FindPlistKey(VXmlPrefs& inPrefs, const VString& inKey, XMLDomNode* outKey, XMLDomNode* outString, XMLDomNode* outDict);
bool GetPlistString(VXmlPrefs& inPrefs, const VString& inKey, VString& outValue);
bool GetPlistLong(VXmlPrefs& inPrefs, const VString& inKey, sLONG& outValue);
bool GetPlistBoolean(VXmlPrefs& inPrefs, const VString& inKey, bool& outValue);
// Replaces the key's string, or appends the key and its string to the dict (made when missing).
void SetPlistString(VXmlPrefs& inPrefs, const VString& inKey, const VString& inValue);
void SetPlistLong(VXmlPrefs& inPrefs, const VString& inKey, sLONG inValue);
void SetPlistBoolean(VXmlPrefs& inPrefs, const VString& inKey, bool inValue);

} // namespace ulmo
