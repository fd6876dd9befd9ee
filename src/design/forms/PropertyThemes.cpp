/*
 * Turns the parsed property list JSON into themes, property commands, theme filters and synonym
 * groups. LoadFromJSON walks "thems": it initializes a theme, then passes each of its properties
 * to ReadCommand, which names the command, stores it in the manager's map and hands the theme a
 * pointer to it. The manager owns the commands; the themes only refer to them. Synonyms go into
 * one flat table that is used in the order ResetStates, MarkSelected, ResolveGroups, GetState.
 * MakeThemeFilters works apart from the manager and reads only "domains".
 */
#include "design/forms/PropertyThemes.h"

#include "design/forms/PropertyListCheck.h"
#include "forms/descriptions/FormPropertyLists.h"
#include "language/objects/VQzConstantsManager.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "resources/VQzPictureManager.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <string>

using namespace ulmo;

namespace {

// A value that is no object gives a default value, so the readers below can treat a wrong
// container like a missing key.
VJSONValue Member(const VJSONValue& inObject, const char* inKey)
{
	const VJSONObject* object = inObject.GetObject();
	return object ? object->GetProperty(VString(inKey)) : VJSONValue();
}

// outText is written only on success: a missing member or one of another type leaves the caller's
// initial value, which callers that ignore the result rely on.
bool ReadString(const VJSONValue& inObject, const char* inKey, VString& outText)
{
	const VJSONValue value = Member(inObject, inKey);
	if (!value.IsString())
		return false;
	outText = value.GetString();
	return true;
}

bool ReadNumber(const VJSONValue& inObject, const char* inKey, sLONG& outNumber)
{
	const VJSONValue value = Member(inObject, inKey);
	if (!value.IsNumber())
		return false;
	outNumber = sLONG(value.GetNumber());
	return true;
}

// Packs the first four characters with the first in the highest byte, pads short texts with spaces
// and ignores the rest. "AB" goes 0x41, 0x4142, 0x414220, 0x41422020.
OsType FourCharacterCode(const VString& inText)
{
	OsType code = 0;
	for (sLONG n = 0; n < 4; ++n)
		code = (code << 8) | (n < inText.GetLength() ? uint8_t(inText[n]) : uint8_t(' '));
	return code;
}

// The event properties' first and last ids: property kFirstEventProperty + n is form event n.
constexpr sLONG kFirstEventProperty = 370;
constexpr sLONG kLastEventProperty = 429;

// An event property's title: the name of the form events' constant of its event, while the
// constants are loaded (else the property's key names it). Whether the title was found.
bool NameEventProperty(sLONG inID, bool& outNamed, VString& outTitle)
{
	outNamed = false;
	if (inID < kFirstEventProperty || inID > kLastEventProperty)
		return false;
	const VQzConstantsManager* constants = GetConstantsManager();
	if (!constants || !constants->FindThemeById(kFormEventsConstantTheme))
		return false;
	// From here on the constants decide the name: outNamed true with a false result means the
	// event has no constant, and the caller then reports a failure instead of trying the
	// "resName". Property 375 looks up the value 5.
	outNamed = true;
	return constants->FindConstantNameByValue(kFormEventsConstantTheme, inID - kFirstEventProperty, outTitle);
}

} // namespace

bool LocalizePropertyListName(const VString& inKey, VString& outName)
{
	outName.Clear();
	if (inKey.IsEmpty())
		return true;
	// The empty key has returned above, so reading the first character is valid here.
	if (inKey[0] == '(') {
		outName = inKey;
		return true;
	}
	return LocalizeXliffKey(inKey, outName);
}

// Starts by resetting the whole theme, its command list included, so it must run before any
// AddCommand on the same theme.
void VLayoutPropertyTheme::Init(const VJSONValue& inTheme, VQzPictureManager* inPictures, VPropListErrorLogger& ioLogger)
{
	*this = VLayoutPropertyTheme();
	// Checks every key before the reads below, which stop at their first failure, so that one pass
	// can log several missing keys.
	for (const char* key : { "id", "resName", "iconPath", "userLockCommand" })
		ioLogger.CheckPropertyExists(inTheme, VString(key));
	// Values are read into locals and copied to the fields only once all four are there, so a
	// failed theme is never half filled.
	VString key, iconPath;
	sLONG id = 0, lockCommand = 0;
	if (!(ReadString(inTheme, "resName", key) && ReadString(inTheme, "iconPath", iconPath) && ReadNumber(inTheme, "id", id)
			&& ReadNumber(inTheme, "userLockCommand", lockCommand)))
		return;
	// A name that can't be localized is only logged; the theme still gets its id, icon and lock
	// command.
	if (!LocalizePropertyListName(key, fName)) {
		VString message("localize string failed: ");
		message.AppendString(key);
		ioLogger.Log(message);
	}
	fID = id;
	fUserLockCommand = lockCommand;
	fIconPath = iconPath;
	if (!fIconPath.IsEmpty() && inPictures)
		inPictures->GetPictureByName(fIconPath, fIcon);
	// Only a theme with a lock command gets names for the locked and unlocked states, and both
	// start out equal to the plain name.
	if (fUserLockCommand != 0)
		fLockedName = fUnlockedName = fName;
}

const VString& VLayoutPropertyTheme::GetDisplayName() const
{
	if (fDisplayState == kLocked)
		return fLockedName;
	if (fDisplayState == kUnlocked)
		return fUnlockedName;
	return fName;
}

// A domain with missing members still yields a filter, with an empty name or mode 0, so a filter's
// index equals its domain's index. Without "domains" the result is empty.
std::vector<VLayoutPropertyThemeFilter> MakeThemeFilters(const VJSONValue& inPropertyList)
{
	std::vector<VLayoutPropertyThemeFilter> filters;
	const VJSONArray* domains = Member(inPropertyList, "domains").GetArray();
	for (VSize i = 0; domains && i < domains->GetCount(); ++i) {
		const VJSONValue& domain = (*domains)[i];
		VString key, name;
		(void)ReadString(domain, "resName", key);
		(void)LocalizePropertyListName(key, name);
		sLONG mode = 0;
		(void)ReadNumber(domain, "disablingMode", mode);
		// The reference is used only until the next emplace_back, which may move the vector's
		// elements.
		VLayoutPropertyThemeFilter& filter = filters.emplace_back(name, mode);
		const VJSONArray* ids = Member(domain, "themIDs").GetArray();
		for (VSize j = 0; ids && j < ids->GetCount(); ++j)
			if ((*ids)[j].IsNumber())
				filter.AddThemeID(sLONG((*ids)[j].GetNumber()));
	}
	return filters;
}

// Copies the entries with their states but not the busy flag: the target is not busy afterwards,
// whatever either side was before. The copy constructor goes through here too.
VSynonymProperties& VSynonymProperties::operator=(const VSynonymProperties& inOther)
{
	fEntries = inOther.fEntries;
	fBusy = false;
	return *this;
}

// Appends one group to the flat table. Property 12 with the synonyms 40 and 41 adds the ids 12,
// 40, 41, -1, all unresolved; synonyms that aren't numbers are skipped.
void VSynonymProperties::AddSynonyms(sLONG inProperty, const VJSONArray& inSynonyms)
{
	fEntries.emplace_back(inProperty, kUnresolved);
	for (VSize i = 0; i < inSynonyms.GetCount(); ++i)
		if (inSynonyms[i].IsNumber())
			fEntries.emplace_back(sLONG(inSynonyms[i].GetNumber()), kUnresolved);
	fEntries.emplace_back(-1, kUnresolved);
}

void VSynonymProperties::ResetStates()
{
	for (auto& entry : fEntries)
		entry.second = kUnresolved;
}

// Marks the first entry with the id only, the same one GetState finds. Ids of 0 and below are
// refused, which keeps the -1 that ends a group from being marked.
void VSynonymProperties::MarkSelected(sLONG inProperty)
{
	if (inProperty <= 0)
		return;
	for (auto& entry : fEntries)
		if (entry.first == inProperty) {
			entry.second = kMarked;
			return;
		}
}

// Works group by group on the states MarkSelected left. With the ids 12, 40, 41, -1 and 40 marked,
// 12 and 41 become hidden; with none marked, 12 is shown and 40 and 41 are hidden. States already
// resolved aren't changed back, so ResetStates has to come before a new selection is marked.
void VSynonymProperties::ResolveGroups()
{
	size_t groupStart = 0;
	bool marked = false;
	for (size_t n = 0; n < fEntries.size(); ++n) {
		if (fEntries[n].first != -1) {
			marked = marked || fEntries[n].second == kMarked;
			continue;
		}
		// The first entry must be set to shown before the loop below, which hides whatever is
		// still unresolved. The index test skips a group without entries, whose start would be the
		// -1 itself.
		if (!marked && groupStart < n)
			fEntries[groupStart].second = kShown;
		for (size_t member = groupStart; member < n; ++member)
			if (fEntries[member].second == kUnresolved)
				fEntries[member].second = kHidden;
		groupStart = n + 1;
		marked = false;
	}
}

// An id that is in no group answers kUnresolved, the same as an entry before ResolveGroups.
sLONG VSynonymProperties::GetState(sLONG inProperty) const
{
	if (inProperty > 0)
		for (const auto& entry : fEntries)
			if (entry.first == inProperty)
				return entry.second;
	return kUnresolved;
}

VLayoutCommandMgr::VLayoutCommandMgr()
	: fLogger(std::make_unique<VPropListErrorLogger>())
{}

// Defined here because the header only forward declares the logger, and destroying it through its
// unique_ptr needs the complete type.
VLayoutCommandMgr::~VLayoutCommandMgr() = default;

const VLayoutPropertyCommand* VLayoutCommandMgr::GetCommand(sLONG inID) const
{
	const auto found = fCommands.find(inID);
	return found == fCommands.end() ? nullptr : found->second.get();
}

const VLayoutPropertyCommand* VLayoutCommandMgr::AddCommand(VLayoutPropertyCommand inCommand)
{
	auto& slot = fCommands[inCommand.fID];
	slot = std::make_unique<VLayoutPropertyCommand>(std::move(inCommand));
	return slot.get();
}

// A missing key is logged and drops the command; a key that is present with the wrong type drops
// it without a message. A command whose name isn't found is logged but kept, with an empty name.
void VLayoutCommandMgr::ReadCommand(const VJSONValue& inCommand, size_t inThemeIndex, size_t inCommandIndex, VLayoutPropertyTheme& ioTheme, sLONG& ioHighest)
{
	bool complete = true;
	for (const char* key : { "id", "resName", "ctrlKind", "ctrlID" }) {
		if (!Member(inCommand, key).IsUndefined())
			continue;
		complete = false;
		fLogger->Log(VString("Thems.json Error json prop not found : " + std::string(key) + " theme index : " + std::to_string(inThemeIndex)));
	}
	VLayoutPropertyCommand command;
	VString key, kind;
	if (!complete || !ReadNumber(inCommand, "id", command.fID) || !ReadString(inCommand, "resName", key) || !ReadString(inCommand, "ctrlKind", kind)
		|| !ReadNumber(inCommand, "ctrlID", command.fControlID))
		return;
	bool named = false;
	// A "resName" opening with "(" is literal text, so it goes past the event constants straight
	// to LocalizePropertyListName, which returns it as it is.
	bool found = !key.IsEmpty() && key[0] != '(' && NameEventProperty(command.fID, named, command.fName);
	if (!named)
		found = LocalizePropertyListName(key, command.fName);
	if (!found) {
		command.fName.Clear();
		fLogger->Log(VString("localize string failed : " + key.ToUTF8() + " theme index : " + std::to_string(inThemeIndex) + "  command index " + std::to_string(inCommandIndex)));
	}
	command.fControlKind = FourCharacterCode(kind);
	// One entry becomes six commands that share its name and control id, with a fixed control kind
	// in place of "ctrlKind". The return keeps the special id out of the highest id and out of the
	// synonyms.
	if (command.fID == kAlignButtonsCommand) {
		for (sLONG id = 1000; id <= 1005; ++id)
			ioTheme.AddCommand(AddCommand({ id, command.fName, MakeOsType("XBUT"), command.fControlID }));
		return;
	}
	ioHighest = std::max(ioHighest, command.fID);
	if (const VJSONArray* synonyms = Member(inCommand, "synonyms").GetArray())
		fSynonyms.AddSynonyms(command.fID, *synonyms);
	ioTheme.AddCommand(AddCommand(std::move(command)));
}

// An empty "thems" array returns false like a missing one, but only the missing one is logged.
bool VLayoutCommandMgr::LoadFromJSON(const VJSONValue& inPropertyList, VQzPictureManager* inPictures)
{
	const VJSONArray* themes = Member(inPropertyList, "thems").GetArray();
	if (!themes) {
		fLogger->Log(VString("Thems list is empty"));
		return false;
	}
	sLONG highest = 0;
	fThemes.reserve(themes->GetCount());
	for (VSize i = 0; i < themes->GetCount(); ++i) {
		VLayoutPropertyTheme& theme = fThemes.emplace_back();
		theme.Init((*themes)[i], inPictures, *fLogger);
		const VJSONArray* properties = Member((*themes)[i], "properties").GetArray();
		for (VSize j = 0; properties && j < properties->GetCount(); ++j)
			ReadCommand((*properties)[j], size_t(i), size_t(j), theme, highest);
	}
	// An id above OP_Last is only reported; the commands stay loaded.
	if (highest >= OP_Last + 1)
		fLogger->Log(VString("maxProp > OP_Last"));
	// Runs after the loop because the form objects are checked against the commands, which have to
	// be complete by then.
	if (fLogger->IsEnabled())
		CheckFormObjects(inPropertyList, *this, *fLogger);
	return themes->GetCount() > 0;
}
