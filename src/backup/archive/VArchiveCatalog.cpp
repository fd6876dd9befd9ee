/*
 * Holds one catalogue entry and derives its link kind and target from the attribute text once, at
 * construction. The three getters each answer for one kind only and leave outTarget alone for the
 * others.
 */
#include "backup/archive/VArchiveCatalog.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

namespace ulmo {

VArchiveCatalog::VArchiveCatalog(VFile* inFile, sLONG8 inDataSize, sLONG8 inSecondSize, const VString& inName, const VString& inAttributes, sLONG inReserved1, sLONG inReserved2)
	: fFile(inFile)
	, fSecondSize(inSecondSize)
	, fDataSize(inDataSize)
	, fName(inName)
	, fAttributes(inAttributes)
	, fReserved1(inReserved1)
	, fReserved2(inReserved2)
{
	ParseAttributes();
}

void VArchiveCatalog::ParseAttributes()
{
	fLinkKind = eArchiveLinkNone;
	fLinkTarget.Clear();
	// Text that does not start with a brace is not tried as JSON; the entry simply counts as no
	// link.
	if (!fAttributes.BeginsWith(VString("{")))
		return;
	VJSONValue value;
	StErrorContextInstaller quiet(false);
	if (VJSONImporter::ParseString(fAttributes, value) != VE_OK || !value.GetObject())
		return;
	static const struct {
		const char* fKey;
		EArchiveLinkKind fKind;
	} kKeys[] = { { "symLink", eArchiveLinkSymLink }, { "alias", eArchiveLinkAlias }, { "winShortcut", eArchiveLinkShortcut } };
	// The order decides: an object with both symLink and alias becomes a symbolic link.
	for (const auto& key : kKeys) {
		if (value.GetObject()->GetPropertyAsString(VString(key.fKey), fLinkTarget)) {
			fLinkKind = key.fKind;
			return;
		}
	}
	// Keeps the target empty whenever the kind is none.
	fLinkTarget.Clear();
}

bool VArchiveCatalog::GetAliasTarget(VFilePath& outTarget) const
{
	if (fLinkKind != eArchiveLinkAlias)
		return false;
	outTarget.FromFullPath(fLinkTarget, FPS_POSIX);
	return true;
}

bool VArchiveCatalog::GetSymLinkTarget(VString& outTarget) const
{
	if (fLinkKind != eArchiveLinkSymLink)
		return false;
	// Handed out as the stored text, whereas the other two kinds are parsed into paths.
	outTarget = fLinkTarget;
	return true;
}

bool VArchiveCatalog::GetShortcutTarget(VFilePath& outTarget) const
{
	if (fLinkKind != eArchiveLinkShortcut)
		return false;
	outTarget.FromFullPath(fLinkTarget, FPS_SYSTEM);
	return true;
}

} // namespace ulmo
