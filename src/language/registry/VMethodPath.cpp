/*
 * Converts between a method's identity (its kind plus table, form and object names) and a
 * slash-separated path text. The setters clear the object and fill the names their kind uses;
 * GetPathText joins those names and ParseText splits a text back into them. Names are
 * percent-encoded before joining and decoded after splitting, so a slash inside a name is not
 * taken for a separator. Database methods are also known by number, through a name table.
 */
#include "language/registry/VMethodPath.h"

using namespace ulmo;

namespace {

// The position is the method's number, so reordering entries renumbers them. kDatabaseMethodCount
// is the last index, 16, because entry 0 is a placeholder.
const char* const kDatabaseMethodNames[] = { "none", "onStartup", "onServerStartup", "onExit", "onServerShutdown", "onServerOpenConnection", "onWebConnection", "onServerCloseConnection", "onWebAuthentication", "onBackupStartup", "onBackupShutdown", "onDrop", "onSqlAuthentication", "onWebSessionSuspend", "onSystemEvent", "onHostDatabaseEvent", "onRESTAuthentication" };
constexpr int32_t kDatabaseMethodCount = 16;

const char kDatabaseMethodPrefix[] = "[databaseMethod]";
const char kProjectFormPrefix[] = "[projectForm]";
const char kTriggerPrefix[] = "[trigger]";
const char kTableFormPrefix[] = "[tableForm]";
const char kFormMethodPart[] = "{formMethod}";

// "%" belongs to the set because it starts an escape: "50%" must become "50%25" to be read back
// unchanged.
bool IsEscapedCharacter(UniChar inChar)
{
	switch (inChar) {
	case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '%':
		return true;
	default:
		return false;
	}
}

int HexDigitValue(UniChar inChar)
{
	if (inChar >= '0' && inChar <= '9')
		return inChar - '0';
	if (inChar >= 'A' && inChar <= 'F')
		return inChar - 'A' + 10;
	if (inChar >= 'a' && inChar <= 'f')
		return inChar - 'a' + 10;
	// Any other character counts as 0, so "%4G" decodes to 4 * 16 + 0 = 64, which is "@".
	return 0;
}

VString Decoded(const VString& inText)
{
	VString part;
	DecodePathPart(inText, part);
	return part;
}

} // namespace

void EncodePathPart(const VString& inPart, VString& outText)
{
	static const char kHex[] = "0123456789ABCDEF";
	// Collecting into a local text lets inPart and outText be the same string.
	VString text;
	for (VIndex i = 0; i < inPart.GetLength(); ++i) {
		UniChar c = inPart[i];
		if (IsEscapedCharacter(c)) {
			text.AppendUniChar('%');
			// "/" is 0x2F and becomes "%2F". Two digits are enough because the escaped characters
			// are all ASCII.
			text.AppendUniChar(UniChar(kHex[(c >> 4) & 0xF]));
			text.AppendUniChar(UniChar(kHex[c & 0xF]));
		} else
			text.AppendUniChar(c);
	}
	outText = text;
}

void DecodePathPart(const VString& inText, VString& outPart)
{
	VString part;
	const VIndex length = inText.GetLength();
	for (VIndex i = 0; i < length; ++i) {
		UniChar c = inText[i];
		if (c != '%') {
			part.AppendUniChar(c);
			continue;
		}
		// Both digits must be present: "A%2" ends too early and gives "A2".
		if (i + 2 < length) {
			part.AppendUniChar(UniChar(HexDigitValue(inText[i + 1]) * 16 + HexDigitValue(inText[i + 2])));
			i += 2;
		} // else the "%" alone is dropped
	}
	outPart = part;
}

bool GetDatabaseMethodNumber(const VString& inName, int32_t& outNumber)
{
	outNumber = 0;
	// Starting at 0 lets "none" match, but it yields 0 and so returns false just like an unknown
	// name.
	for (int32_t n = 0; n <= kDatabaseMethodCount; ++n) {
		if (inName.EqualToString(VString(kDatabaseMethodNames[n]), true)) {
			outNumber = n;
			break;
		}
	}
	return outNumber >= 1 && outNumber <= kDatabaseMethodCount;
}

bool GetDatabaseMethodName(int32_t inNumber, VString& outName)
{
	if (inNumber < 1 || inNumber > kDatabaseMethodCount)
		return false;
	outName = VString(kDatabaseMethodNames[inNumber]);
	return true;
}

void VMethodPath::Clear()
{
	fKind = kNone;
	fName.Clear();
	fTableName.Clear();
	fObjectName.Clear();
	fPathText.Clear();
}

void VMethodPath::SetProjectMethod(const VString& inName)
{
	Clear();
	fKind = kProjectMethod;
	fName = inName;
}

void VMethodPath::SetDatabaseMethod(const VString& inName)
{
	Clear();
	fKind = kDatabaseMethod;
	fName = inName;
}

void VMethodPath::SetProjectForm(const VString& inForm)
{
	SetProjectFormObject(inForm, VString());
}

void VMethodPath::SetProjectFormObject(const VString& inForm, const VString& inObject)
{
	// An empty inObject means the form's own method. Clear runs before the copies, so the
	// arguments must not be this object's own fields.
	Clear();
	fKind = kProjectForm;
	fName = inForm;
	fObjectName = inObject;
}

void VMethodPath::SetTrigger(const VString& inTable)
{
	Clear();
	fKind = kTrigger;
	fTableName = inTable;
}

void VMethodPath::SetTableForm(const VString& inTable, const VString& inForm)
{
	SetTableFormObject(inTable, inForm, VString());
}

void VMethodPath::SetTableFormObject(const VString& inTable, const VString& inForm, const VString& inObject)
{
	Clear();
	fKind = kTableForm;
	fTableName = inTable;
	fName = inForm;
	fObjectName = inObject;
}

void VMethodPath::GetPathText(VString& outText) const
{
	auto part = [](const VString& inPart) {
		VString text;
		EncodePathPart(inPart, text);
		return text;
	};
	auto object = [&](const VString& inObject) { return inObject.IsEmpty() ? VString(kFormMethodPart) : part(inObject); };
	VString slash("/");
	switch (fKind) {
	case kProjectMethod:
		outText = part(fName);
		break;
	case kDatabaseMethod:
		// The name is joined without encoding, and ParseText likewise takes it without decoding;
		// the two must stay alike.
		outText = VString(kDatabaseMethodPrefix) + slash + fName;
		break;
	case kProjectForm:
		outText = VString(kProjectFormPrefix) + slash + part(fName) + slash + object(fObjectName);
		break;
	case kTrigger:
		outText = VString(kTriggerPrefix) + slash + part(fTableName);
		break;
	case kTableForm:
		outText = VString(kTableFormPrefix) + slash + part(fTableName) + slash + part(fName) + slash + object(fObjectName);
		break;
	default:
		// With kind kNone the text last given to ParseText comes back unchanged, or an empty one
		// after Clear.
		outText = fPathText;
		break;
	}
}

void VMethodPath::ParseText(const VString& inText)
{
	Clear();
	// This has to follow Clear, which empties fPathText.
	fPathText = inText;
	VectorOfVString parts;
	inText.GetSubStrings(UniChar('/'), parts, false, false);
	if (parts.empty())
		return;
	const VString& first = parts[0];
	const size_t count = parts.size();
	auto objectOf = [](const VString& inPart) { return inPart.EqualToString(VString(kFormMethodPart), true) ? VString() : Decoded(inPart); };
	if (first.EqualToString(VString(kDatabaseMethodPrefix), true)) {
		// The number of parts must match exactly: "[databaseMethod]" alone has one part, so the
		// kind stays kNone.
		if (count == 2) {
			fKind = kDatabaseMethod;
			fName = parts[1];
		}
	} else if (first.EqualToString(VString(kTriggerPrefix), true)) {
		if (count == 2) {
			fKind = kTrigger;
			fTableName = Decoded(parts[1]);
		}
	} else if (first.EqualToString(VString(kProjectFormPrefix), true)) {
		if (count == 3) {
			fKind = kProjectForm;
			fName = Decoded(parts[1]);
			fObjectName = objectOf(parts[2]);
		}
	} else if (first.EqualToString(VString(kTableFormPrefix), true)) {
		if (count == 4) {
			fKind = kTableForm;
			fTableName = Decoded(parts[1]);
			fName = Decoded(parts[2]);
			fObjectName = objectOf(parts[3]);
		}
	} else {
		// A first part that matches no prefix is taken as a project method's name.
		fKind = kProjectMethod;
		fName = Decoded(first);
	}
}
