/*
 * Keeps an XML map from executables to the data files they opened, and picks from it the file to
 * open again. Reading and recording both load the whole map through ReadEntries into a vector in
 * file order. Reading then chooses one entry, while recording changes or appends one and writes
 * the file anew. Both scan from the end, so the last of several entries for one executable is the
 * one that counts.
 */
#include "database/opening/LastDataPath.h"

#include "database/opening/XMLBagFile.h"
#include "platform/base/VFile.h"
#include "platform/markup/VSaxWriter.h"
#include "platform/markup/VXMLElementTree.h"

#include <optional>
#include <vector>

using namespace ulmo;

namespace {

struct DataPathEntry {
	VString fExecutablePath;
	VString fDataFilePath;
	VString fLastOpened;
};

// The entries of the map; none for a missing or malformed file.
std::vector<DataPathEntry> ReadEntries(const VFilePath& inMapFile)
{
	std::vector<DataPathEntry> entries;
	VXMLElement root;
	std::string text;
	// The tests stop at the first failure. The text the first one reads is not used afterwards;
	// the tree is read from the file itself.
	if (!ReadUntrustedXMLText(inMapFile, text) || !ReadXMLElementTree(inMapFile, root, false) || !root.fName.EqualToUSASCIICString("DataPathMapping"))
		return entries;
	for (const VXMLElement& element : root.fChildren) {
		if (!element.fName.EqualToUSASCIICString("DataPathEntry"))
			continue;
		DataPathEntry entry;
		element.GetAttribute("executablePath", entry.fExecutablePath);
		element.GetAttribute("dataFilePath", entry.fDataFilePath);
		element.GetAttribute("lastOpened", entry.fLastOpened);
		entries.push_back(entry);
	}
	return entries;
}

// Milliseconds since 1970; none for a text that is no RFC 3339 time.
std::optional<sLONG8> TimeOf(const VString& inText)
{
	VTime time;
	if (!time.FromRfc3339String(inText))
		return std::nullopt;
	return time.GetMillisecondsSince1970();
}

} // namespace

bool ReadLastDataPath(const VFilePath& inMapFile, EDataFileLookupMode inMode, const VString& inExecutablePath, VString& outDataPath)
{
	outDataPath.Clear();
	if (inMode != kDataFileByApplicationName && inMode != kDataFileByApplicationPath)
		return false;
	std::vector<DataPathEntry> entries = ReadEntries(inMapFile);
	const DataPathEntry* found = nullptr;
	std::optional<sLONG8> latest;
	for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
		if (inMode == kDataFileByApplicationPath) {
			if (it->fExecutablePath == inExecutablePath) {
				found = &*it;
				break;
			}
			continue;
		}
		// Scanning from the end, an earlier entry replaces the best only when strictly later.
		std::optional<sLONG8> when = TimeOf(it->fLastOpened);
		// The last entry is taken even when its time is unreadable; latest then stays empty, so an
		// earlier entry with a readable time replaces it. With times 10:00, 12:00 and an
		// unreadable one, the third is taken first, then 12:00, and 10:00 loses.
		if (!found || (when && (!latest || *when > *latest))) {
			found = &*it;
			latest = when;
		}
	}
	if (!found)
		return false;
	outDataPath = found->fDataFilePath;
	// A chosen entry with an empty data path counts as no answer.
	return !outDataPath.IsEmpty();
}

bool RecordLastDataPath(const VFilePath& inMapFile, const VString& inExecutablePath, const VString& inDataPath, const VTime& inWhen)
{
	DataPathEntry entry{ inExecutablePath, inDataPath, VString() };
	inWhen.GetRfc3339String(entry.fLastOpened);
	std::vector<DataPathEntry> entries = ReadEntries(inMapFile);
	bool replaced = false;
	// Scanning backwards updates the same entry a lookup by path would find.
	for (auto it = entries.rbegin(); it != entries.rend() && !replaced; ++it) {
		if (it->fExecutablePath == inExecutablePath) {
			*it = entry;
			replaced = true;
		}
	}
	if (!replaced)
		entries.push_back(entry);

	VSaxWriter writer;
	writer.StartDocument();
	writer.StartElement(VString("DataPathMapping"));
	// Child elements that ReadEntries skipped are not in the vector, so rewriting drops them.
	for (const DataPathEntry& each : entries) {
		writer.StartElement(VString("DataPathEntry"));
		writer.AddAttribute(VString("executablePath"), each.fExecutablePath);
		writer.AddAttribute(VString("dataFilePath"), each.fDataFilePath);
		writer.AddAttribute(VString("lastOpened"), each.fLastOpened);
		writer.EndElement();
	}
	writer.EndDocument();
	VRefPtr<VFile> file(new VFile(inMapFile), false);
	return file->SetContentAsString(writer.GetText()) == VE_OK;
}
