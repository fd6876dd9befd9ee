/*
 * Keeps style sheets in a map by id and a list sorted by name, which share the same
 * reference-counted objects and must change together. Sheets come from value bags, older binary
 * records, the editing form or localized defaults, and enter through AddStyleSheet, which replaces
 * a sheet of the same id. The base class changes memory alone; the resource class loads from its
 * owner's container and writes the whole set back when it edits a sheet. A font request finds the
 * sheet by id and turns its settings for the current platform into a VFont.
 */
#include "resources/VStyleSheetManager.h"

#include "platform/base/UnalignedValues.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/CPseudoResContainer.h"
#include "resources/MacFontNames.h"
#include "resources/VMacHandleStream.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace ulmo;

namespace {

constexpr ResType kStyleSheetsType = MakeOsType("StlN");
constexpr ResType kOldStyleSheetsType = MakeOsType("Stlx");
constexpr sLONG kStyleSheetsID = 128;

// Must compare names as AddStyleSheet does when it places a sheet, or the binary search would look
// in the wrong half.
bool NameBefore(const VRefPtr<VStyleSheet>& inSheet, const VString& inName) { return inSheet->GetName() < inName; }

// The default font setting of a platform from the localized keys.
VValueBag* NewDefaultFontBag(const char* inFontKey, const char* inSizeKey)
{
	auto* bag = new VValueBag;
	VString font, size;
	(void)LocalizeXliffKeyC(inFontKey, font);
	(void)LocalizeXliffKeyC(inSizeKey, size);
	if (size.GetLength() > 31)
		size.Truncate(31);
	bag->SetString("fontname", font);
	bag->SetLong("face", 0);
	bag->SetLong("size", size.GetLong());
	return bag;
}

} // namespace

// --- Look-ups

VStyleSheet* VStyleSheetManager::RetainStyleSheetByID(sLONG inID) const
{
	// The temporary VRefPtr retains the sheet and Forget hands that reference over, so the caller
	// must release the result; the map keeps its own.
	auto found = fByID.find(inID);
	return found == fByID.end() ? nullptr : VRefPtr<VStyleSheet>(found->second).Forget();
}

VStyleSheet* VStyleSheetManager::RetainStyleSheetByName(const VString& inName) const
{
	auto found = std::lower_bound(fByName.begin(), fByName.end(), inName, NameBefore);
	if (found != fByName.end() && (*found)->GetName().EqualToString(inName))
		return VRefPtr<VStyleSheet>(*found).Forget();
	// The order is strict; the match is not: a name differing only in case may sort elsewhere.
	for (const VRefPtr<VStyleSheet>& sheet : fByName)
		if (sheet->GetName().EqualToString(inName))
			return VRefPtr<VStyleSheet>(sheet).Forget();
	return nullptr;
}

sLONG VStyleSheetManager::GetIDAtIndex(sLONG inIndex) const
{
	return inIndex >= 1 && size_t(inIndex) <= fByName.size() ? fByName[size_t(inIndex - 1)]->GetID() : 0;
}

sLONG VStyleSheetManager::GetIndexOfID(sLONG inID) const
{
	for (size_t i = 0; i < fByName.size(); ++i)
		if (fByName[i]->GetID() == inID)
			return sLONG(i + 1);
	return 0;
}

void VStyleSheetManager::ListStyleSheetNames(std::vector<VString>& outNames) const
{
	outNames.clear();
	for (const VRefPtr<VStyleSheet>& sheet : fByName)
		outNames.push_back(sheet->GetName());
}

// --- Changes

bool VStyleSheetManager::AddStyleSheet(VStyleSheet* inStyleSheet)
{
	if (!inStyleSheet)
		return false;
	const sLONG id = inStyleSheet->GetID();
	// The older sheet is found by id, not by name, because after a rename it sits under its former
	// name. Without this step the list would hold both sheets and the map one.
	fByName.erase(std::remove_if(fByName.begin(), fByName.end(), [&](const VRefPtr<VStyleSheet>& inSheet) { return inSheet->GetID() == id; }), fByName.end());
	fByID[id] = VRefPtr<VStyleSheet>(inStyleSheet);
	// upper_bound places the sheet after those of an equal name, so sheets that share a name stay
	// in the order they were added.
	fByName.insert(std::upper_bound(fByName.begin(), fByName.end(), inStyleSheet->GetName(),
					   [](const VString& inName, const VRefPtr<VStyleSheet>& inSheet) { return inName < inSheet->GetName(); }),
		VRefPtr<VStyleSheet>(inStyleSheet));
	return true;
}

void VStyleSheetManager::RemoveStyleSheet(sLONG inID)
{
	fByID.erase(inID);
	fByName.erase(std::remove_if(fByName.begin(), fByName.end(), [&](const VRefPtr<VStyleSheet>& inSheet) { return inSheet->GetID() == inID; }), fByName.end());
}

void VStyleSheetManager::WriteStyleSheetsBag(VValueBag& ioBag) const
{
	for (const auto& [id, sheet] : fByID)
		sheet->ToBag(*ioBag.AddNewElement("stylesheet"));
}

void VStyleSheetManager::RemoveAll()
{
	fByID.clear();
	fByName.clear();
}

void VStyleSheetManager::AddStyleSheetsFromBag(const VValueBag& inBag)
{
	// Elements count from 1. The VRefPtr adopts the new sheet and releases it once the manager
	// holds its own references; of two elements with one id the later stays.
	for (VIndex i = 1, count = inBag.GetElementsCount("stylesheet"); i <= count; ++i)
		if (const VValueBag* element = inBag.GetNthElement("stylesheet", i))
			(void)AddStyleSheet(VRefPtr<VStyleSheet>(VStyleSheet::FromBag(*element), false).Get());
}

VStyleSheet* VStyleSheetManager::CreateWithDefaults(sLONG inID, const VString& inName)
{
	// Adopted here and released on return, since the sheet retains each bag itself. The
	// constructor wants Mac OS X, XP, Windows 2000, Vista, which is not the order of the platform
	// numbers.
	VRefPtr<VValueBag> osx(NewDefaultFontBag("k_Default_OSX_Font", "k_Default_OSX_Size"), false);
	VRefPtr<VValueBag> xp(NewDefaultFontBag("k_Default_WXP_Font", "k_Default_WXP_Size"), false);
	VRefPtr<VValueBag> win2000(NewDefaultFontBag("k_Default_W2K_Font", "k_Default_W2K_Size"), false);
	VRefPtr<VValueBag> vista(NewDefaultFontBag("k_Default_WinVista_Font", "k_Default_WinVista_Size"), false);
	auto* sheet = new VStyleSheet(inID, inName, osx.Get(), xp.Get(), win2000.Get(), vista.Get());
	(void)AddStyleSheet(sheet);
	return sheet;
}

// The next id is one above the largest in use: with ids 0, 1 and 5 it is 6, and the gap is not
// filled.
VStyleSheet* VStyleSheetManager::CreateStyleSheetWithDefaults(const VString& inName) { return CreateWithDefaults(NextStyleSheetID(), inName); }

VStyleSheet* VStyleSheetManager::CreateDefaultNamedStyleSheet(const VString& inName) { return CreateWithDefaults(0, inName); }

bool VStyleSheetManager::CreateDefaultStyleSheet()
{
	VRefPtr<VStyleSheet> sheet(CreateWithDefaults(0, VString("Default")), false);
	return sheet != nullptr;
}

// --- Fonts

bool VStyleSheetManager::GetStyleSheetFont(sLONG inID, VString& outName, uint16_t& outSize, uint16_t& outFace) const
{
	outSize = 12;
	outFace = 0;
	outName.Clear();
	// The id for no style sheet leaves the name empty, whereas an unknown id gets a standard
	// font's family; both return false.
	if (inID == kStyleSheetNone)
		return false;
	VRefPtr<VStyleSheet> sheet(RetainStyleSheetByID(inID), false);
	if (!sheet) {
		outName = VFont::RetainStdFont(2).GetFamily();
		return false;
	}
	sheet->GetCurrentFontName(outName);
	outSize = sheet->GetCurrentSize();
	outFace = sheet->GetCurrentFace();
	return true;
}

VFont VStyleSheetManager::RetainStyleSheetVFont(sLONG inID, uint32_t inExtraFace, double inScale) const
{
	VString name;
	uint16_t size = 12, face = 0;
	(void)GetStyleSheetFont(inID, name, size, face);
	// A scale of 0 means no scaling: size 10 gives 15 points at 1.5 and 10 points at 0.
	double points = size;
	if (inScale != 0)
		points *= inScale;
	// The stored face is in Mac style bits and must be converted before the extra face, already in
	// VFont's bits, is added.
	return VFont::RetainFont(name, MacStyleToFontFace(uint8_t(face)) | inExtraFace, points);
}

void VStyleSheetManager::SetStyleSheetFontInContext(VGraphicContext& ioContext, sLONG inID, uint32_t inExtraFace) const
{
	ioContext.SetFont(RetainStyleSheetVFont(inID, inExtraFace, 1.0));
}

sWORD VStyleSheetManager::GetStyleSheetLineHeight(sLONG inID) const
{
	VString name;
	uint16_t size = 12, face = 0;
	if (!GetStyleSheetFont(inID, name, size, face))
		return 12;
	return sWORD(VFont::RetainFont(name, MacStyleToFontFace(uint8_t(face)), size).GetLineHeight() + 1);
}

// --- VStyleSheetManager_resource

bool VStyleSheetManager_resource::ReadStyleSheetsBag(MemHandle inHandle)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (ReadObjectFromHandle(*bag, inHandle) != VE_OK)
		return false;
	AddStyleSheetsFromBag(*bag);
	return true;
}

bool VStyleSheetManager_resource::LoadStyleSheets()
{
	CPseudoResContainer* container = fOwner ? fOwner->GetStyleSheetContainer() : nullptr;
	int16_t error = 0;
	MemHandle handle = container ? container->GetResource(kStyleSheetsType, kStyleSheetsID, &error) : nullptr;
	// A resource that cannot be read leaves what was read so far.
	if (handle && GetMemHandleSize(handle) > 0)
		(void)ReadStyleSheetsBag(handle);
	// Without style sheets (the resource missing or empty) the default one is made and saved.
	if (IsEmpty()) {
		(void)CreateDefaultStyleSheet();
		(void)Save();
	}
	return true;
}

bool VStyleSheetManager_resource::LoadComponentStyleSheets(sLONG inID)
{
	CPseudoResContainer* container = fOwner ? fOwner->GetStyleSheetContainer() : nullptr;
	if (!container)
		return false;
	// The resource sits at the start of a block of 3000 ids: 7250 / 3000 is 2, giving 6000. The id
	// is first cut to 16 bits, and the division rounds towards zero, so -7250 gives -6000.
	const sLONG base = sLONG(sWORD(inID)) / 3000 * 3000;
	int16_t error = 0;
	if (MemHandle handle = container->GetResource(kStyleSheetsType, base, &error); handle && GetMemHandleSize(handle) > 0)
		return ReadStyleSheetsBag(handle);
	// Reached when the newer type is missing or empty. Finding neither counts as success and adds
	// nothing; the import is not called then, as it would make a default sheet for null.
	MemHandle old = container->GetResource(kOldStyleSheetsType, base, &error);
	return !old || ImportBinaryStyleSheets(*old, size_t(GetMemHandleSize(old)));
}

bool VStyleSheetManager_resource::Save()
{
	CPseudoResContainer* container = fOwner ? fOwner->GetStyleSheetContainer() : nullptr;
	if (!container)
		return false;
	VValueBag bag;
	// The resource holds the whole set, so sheets loaded from a component's resource are written
	// to id 128 with the others.
	WriteStyleSheetsBag(bag);
	MemHandle handle = nullptr;
	if (WriteObjectToNewHandle(bag, &handle) != VE_OK)
		return false;
	const bool added = container->AddResourceData(*handle, GetMemHandleSize(handle), kStyleSheetsType, kStyleSheetsID, nullptr, nullptr, true) == kPseudoResOK;
	(void)DisposeMemHandle(handle);
	return added;
}

bool VStyleSheetManager_resource::Reload()
{
	if (!fOwner || !fOwner->IsStyleSheetClient())
		return false;
	// Loading adds and replaces but does not remove, so a sheet gone from the resource would
	// otherwise remain.
	RemoveAll();
	return LoadStyleSheets();
}

bool VStyleSheetManager_resource::CreateMissingStyleSheet(sLONG inID)
{
	VRefPtr<VStyleSheet> made(CreateWithDefaults(inID, VString::Printf("Missing_%d", int(inID))), false);
	(void)Save();
	return true;
}

namespace {

VStyleSheet* NewStyleSheetFromMutable(sLONG inID, const VStyleSheet_mutable& inMutable)
{
	// The bags are copied because the sheet must not change while its editing form may be edited
	// further. The indexes follow the constructor's order, Mac OS X first.
	VRefPtr<VValueBag> bags[4];
	for (size_t i = 0; i < 4; ++i)
		bags[i] = VRefPtr<VValueBag>(new VValueBag(inMutable.GetBag(i)), false);
	return new VStyleSheet(inID, inMutable.GetName(), bags[0].Get(), bags[1].Get(), bags[2].Get(), bags[3].Get());
}

} // namespace

bool VStyleSheetManager_resource::AddStyleSheetFromMutable(const VStyleSheet_mutable& inMutable, sLONG* outID)
{
	const sLONG id = NextStyleSheetID();
	(void)AddStyleSheet(VRefPtr<VStyleSheet>(NewStyleSheetFromMutable(id, inMutable), false).Get());
	// The id is reported before saving: the sheet stays in memory under it even when Save returns
	// false.
	if (outID)
		*outID = id;
	return Save();
}

bool VStyleSheetManager_resource::AddStyleSheetFromMutableWithID(sLONG inID, const VStyleSheet_mutable& inMutable)
{
	(void)AddStyleSheet(VRefPtr<VStyleSheet>(NewStyleSheetFromMutable(inID, inMutable), false).Get());
	return Save();
}

// A sheet in a manager cannot change, so renaming adds a new one that shares the bags;
// AddStyleSheet drops the old one and sorts the new name into place. Whoever still retains the old
// sheet sees the old name.
bool VStyleSheetManager_resource::RenameStyleSheet(sLONG inID, const VString& inName)
{
	// An absent id renames nothing and saves nothing.
	VRefPtr<VStyleSheet> sheet(RetainStyleSheetByID(inID), false);
	if (!sheet)
		return false;
	(void)AddStyleSheet(VRefPtr<VStyleSheet>(new VStyleSheet(*sheet, inName), false).Get());
	return Save();
}

VQzUserLock* VStyleSheetManager_resource::LockStyleSheets(VWindow*, sLONG inMode)
{
	VQzUserLockManager* locks = fOwner ? fOwner->GetStyleSheetLockManager() : nullptr;
	return locks ? locks->LockStyleSheets(inMode, nullptr) : nullptr;
}

// --- The older records

namespace {

constexpr size_t kHeaderSize = 4;
// 36 bytes up to the specs and 5 specs of 68: 36 + 340 = 376.
constexpr size_t kCurrentRecordSize = 376;
// This layout has no spec count; its specs begin at 34, where the current one keeps the count: 34
// + 3 * 68 = 238.
constexpr size_t kOldestRecordSize = 238;
constexpr size_t kSpecSize = 68;
constexpr size_t kSpecsOffset = 36;
constexpr size_t kSpecCountOffset = 34;
constexpr size_t kIDOffset = 32;

sWORD ReadWord(const uBYTE* inBytes) { return ReadUnaligned<sWORD>(inBytes); }
void WriteWord(uBYTE* outBytes, sWORD inValue) { WriteUnaligned(outBytes, inValue); }

} // namespace

bool IsCurrentStyleSheetLayout(const void* inBytes, size_t inSize)
{
	if (!inBytes || inSize < kHeaderSize)
		return false;
	const size_t n = inSize - kHeaderSize;
	if (n % kCurrentRecordSize != 0)
		return false;
	// Past this test both record sizes fit, as with 44744 bytes: 119 current records or 188 of the
	// oldest. The spec counts then decide, and each must be 5. No records at all pass as current.
	if (n % kOldestRecordSize != 0)
		return true;
	const uBYTE* records = static_cast<const uBYTE*>(inBytes) + kHeaderSize;
	for (size_t at = 0; at < n; at += kCurrentRecordSize)
		if (ReadWord(records + at + kSpecCountOffset) != 5)
			return false;
	return true;
}

std::vector<uBYTE> ConvertStyleSheetRecords(const void* inBytes, size_t inSize)
{
	std::vector<uBYTE> converted;
	if (!inBytes || inSize < kHeaderSize || (inSize - kHeaderSize) % kOldestRecordSize != 0)
		return converted;
	const uBYTE* bytes = static_cast<const uBYTE*>(inBytes);
	const size_t count = (inSize - kHeaderSize) / kOldestRecordSize;
	converted.assign(kHeaderSize + count * kCurrentRecordSize, 0);
	std::memcpy(converted.data(), bytes, kHeaderSize);
	WriteWord(converted.data(), sWORD(count));
	for (size_t r = 0; r < count; ++r) {
		const uBYTE* from = bytes + kHeaderSize + r * kOldestRecordSize;
		uBYTE* to = converted.data() + kHeaderSize + r * kCurrentRecordSize;
		std::memcpy(to, from, kSpecCountOffset); // name and id
		WriteWord(to + kSpecCountOffset, 5);
		// The first three specs keep their places; the fourth repeats the first, and the fifth the
		// third. The import reads Mac OS X from the fourth, XP and Vista from the fifth.
		std::memcpy(to + kSpecsOffset, from + kSpecCountOffset, 3 * kSpecSize);
		std::memcpy(to + kSpecsOffset + 3 * kSpecSize, from + kSpecCountOffset, kSpecSize);
		std::memcpy(to + kSpecsOffset + 4 * kSpecSize, from + kSpecCountOffset + 2 * kSpecSize, kSpecSize);
	}
	return converted;
}

bool VStyleSheetManager_resource::ImportBinaryStyleSheets(const void* inBytes, size_t inSize)
{
	if (!inBytes) {
		(void)CreateDefaultStyleSheet();
		return true;
	}
	std::vector<uBYTE> records;
	if (IsCurrentStyleSheetLayout(inBytes, inSize))
		records.assign(static_cast<const uBYTE*>(inBytes), static_cast<const uBYTE*>(inBytes) + inSize);
	else
		records = ConvertStyleSheetRecords(inBytes, inSize);
	// A size that fits neither layout comes back from the conversion empty and ends here.
	if (records.size() < kHeaderSize)
		return false;
	const sWORD stated = ReadWord(records.data());
	const size_t count = (records.size() - kHeaderSize) / kCurrentRecordSize;
	// A stated count below what the size holds leaves the surplus records unread; a higher one
	// would run past the end.
	if (stated < 0 || size_t(stated) > count)
		return false;
	WriteWord(records.data() + 2, sWORD(kCurrentRecordSize));
	auto record = [&](size_t inIndex) { return records.data() + kHeaderSize + inIndex * kCurrentRecordSize; };
	sLONG largest = 0;
	// Every record is checked before the first is added, so a bad one leaves the manager as it
	// was. Five specs just fit (36 + 340 = 376); 6 are refused.
	for (size_t r = 0; r < size_t(stated); ++r) {
		largest = std::max(largest, sLONG(ReadWord(record(r) + kIDOffset)));
		const sWORD specs = ReadWord(record(r) + kSpecCountOffset);
		if (specs < 0 || size_t(kSpecsOffset) + size_t(specs) * kSpecSize > kCurrentRecordSize)
			return false;
	}
	static const struct {
		size_t fSpec;
		sLONG fPlatform;
	} kImported[] = { { 2, kStyleSheetPlatformWin2000 }, { 3, kStyleSheetPlatformOSX }, { 4, kStyleSheetPlatformXP }, { 4, kStyleSheetPlatformVista } };
	sLONG next = largest;
	// Runs from last to first, so of two records with the same id the later keeps it and the
	// earlier is renumbered. With records 1, 2, 3 and a manager that holds 2, the second becomes
	// 4, or 5 if 4 is held too.
	for (size_t r = size_t(stated); r-- > 0;) {
		uBYTE* bytes = record(r);
		sLONG id = ReadWord(bytes + kIDOffset);
		if (Exists(id)) {
			// The next number above the records' largest that no style sheet holds: one the
			// manager has is never replaced.
			do
				id = ++next;
			while (Exists(id));
			WriteWord(bytes + kIDOffset, sWORD(id));
		}
		VStyleSheet_mutable sheet;
		// The name is a length byte and up to 31 characters; the cap keeps a larger length out of
		// the id at 32.
		VString name;
		(void)CopyMacTextToString(bytes + 1, std::min<int32_t>(bytes[0], 31), name);
		sheet.SetName(name);
		const sWORD specs = ReadWord(bytes + kSpecCountOffset);
		for (const auto& imported : kImported) {
			if (sWORD(imported.fSpec) >= specs)
				continue;
			const uBYTE* spec = bytes + kSpecsOffset + imported.fSpec * kSpecSize;
			// The high bit of the first byte marks a special font, whose id is that byte read as
			// signed: 0xFD gives -3. Otherwise the byte is a name length.
			if (spec[0] & 0x80) {
				sheet.SetSpecialFont(imported.fPlatform, sWORD(sBYTE(spec[0])), spec[66], spec[67]);
				continue;
			}
			const uBYTE* text = spec + 1;
			// The name can fill bytes 1 to 65, as size and face sit at 66 and 67; a zero byte ends
			// it earlier.
			const int32_t length = std::min<int32_t>(spec[0], 65);
			const uBYTE* zero = static_cast<const uBYTE*>(std::memchr(text, 0, size_t(length)));
			VString font;
			(void)CopyMacTextToString(text, zero ? int32_t(zero - text) : length, font);
			sheet.SetFont(imported.fPlatform, font, spec[66], spec[67], true);
		}
		(void)AddStyleSheet(VRefPtr<VStyleSheet>(NewStyleSheetFromMutable(id, sheet), false).Get());
	}
	return true;
}
