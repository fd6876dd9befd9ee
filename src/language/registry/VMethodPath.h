#pragma once

// A method path: a project method by name, a database method by one of sixteen fixed names,
// the form method or an object method of a project form or a table form, or a table's
// trigger, converted to and from one text whose parts are joined by slashes. Names in the text
// are escaped so that each part can serve as a file name.

#include "platform/base/VString.h"

#include <cstdint>

class VMethodPath {
public:
	enum Kind : int32_t {
		kNone = 0,
		kProjectMethod = 1,
		kDatabaseMethod = 2,
		kProjectForm = 4,
		kTrigger = 8,
		kTableForm = 16
	};

	VMethodPath() = default;
	explicit VMethodPath(const ulmo::VString& inText) { ParseText(inText); }
	VMethodPath(const VMethodPath& inOther) = default;
	VMethodPath& operator=(const VMethodPath& inOther) = default;
	virtual ~VMethodPath() = default;

	void Clear();
	void SetProjectMethod(const ulmo::VString& inName);
	void SetDatabaseMethod(const ulmo::VString& inName);
	void SetProjectForm(const ulmo::VString& inForm);
	void SetProjectFormObject(const ulmo::VString& inForm, const ulmo::VString& inObject);
	void SetTrigger(const ulmo::VString& inTable);
	void SetTableForm(const ulmo::VString& inTable, const ulmo::VString& inForm);
	void SetTableFormObject(const ulmo::VString& inTable, const ulmo::VString& inForm, const ulmo::VString& inObject);

	void GetPathText(ulmo::VString& outText) const;
	// A text of no known shape keeps kind 0 and is given back as it stands.
	void ParseText(const ulmo::VString& inText);
	// The same parse, as the method commands call it.
	void SetFromText(const ulmo::VString& inText) { ParseText(inText); }

	int32_t GetKind() const { return fKind; }
	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetTableName() const { return fTableName; }
	const ulmo::VString& GetObjectName() const { return fObjectName; }
	const ulmo::VString& GetStoredText() const { return fPathText; }

private:
	int32_t fKind = kNone;
	ulmo::VString fName;
	ulmo::VString fTableName;
	ulmo::VString fObjectName;
	ulmo::VString fPathText;
};

// Backslash, slash, colon, star, question mark, double quote, less-than, greater-than,
// vertical bar and percent sign become "%" and two upper-case hexadecimal digits.
void EncodePathPart(const ulmo::VString& inPart, ulmo::VString& outText);
// "%" and the two characters after it become the character they give; a "%" without two
// more characters is dropped.
void DecodePathPart(const ulmo::VString& inText, ulmo::VString& outPart);
// True for the names of 1..16 ("none" is 0 and answers false); outNumber 0 when not found.
bool GetDatabaseMethodNumber(const ulmo::VString& inName, int32_t& outNumber);
// The index 1..16 of a database method name; 0 for "none" and unknown names.
inline int32_t GetDatabaseMethodIndex(const ulmo::VString& inName)
{
	int32_t number = 0;
	return GetDatabaseMethodNumber(inName, number) ? number : 0;
}
bool GetDatabaseMethodName(int32_t inNumber, ulmo::VString& outName);
