/*
 * Packs each file and folder directly under a source folder into its own archive in a cache
 * folder, beside a description that lists every archive with its item's name, type and signature.
 * BuildFolderCache drives the work: it reads the old description, sweeps out archives that no
 * longer belong, has BuildItemArchive repack the items whose signature changed, and saves the new
 * description last. Signatures come from stamps, sizes and folder names, so no file content is
 * read to find a change. VCacheEntries holds the description as parallel lists whose indexes must
 * stay in step.
 */
#include "resources/VClientServerCache.h"

#include "platform/base/VTime.h"
#include "resources/BeneathPaths.h"
#include "resources/VFolderArchive.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// The order is part of the format: field index n is entry n - 1 here, and ReadEntries hands the
// values to VCacheEntries::Append in this same order.
const char* const kFileFields[] = { "ArchiveName", "Name", "Type", "Contents" };
const char* const kFolderFields[] = { "Path", "Creation", "Modification" };
constexpr const char* kTypeFile = "File";
constexpr const char* kTypeFolder = "Folder";

VString TextOf(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

// The toolkit's stamps of a file's modification and creation (its status change here: the
// file system keeps no other), as the signatures count them.
struct VStamps {
	uLONG8 fModification = 0;
	uLONG8 fCreation = 0;
	sLONG8 fSize = 0;
};

uLONG8 StampOf(const timespec& inTime)
{
	VTime time;
	// Anything finer than a millisecond is dropped: 5 s and 250999999 ns become 5250.
	time.FromMillisecondsSince1970(sLONG8(inTime.tv_sec) * 1000 + inTime.tv_nsec / 1000000);
	return uLONG8(time.GetStamp());
}

VStamps StampsOf(const std::string& inPath)
{
	VStamps stamps;
	struct stat info {};
	// lstat describes a link itself, not its target. When it fails the stamps stay zero, so a
	// signature can still be formed.
	if (::lstat(inPath.c_str(), &info) == 0) {
		stamps.fModification = StampOf(info.st_mtim);
		stamps.fCreation = StampOf(info.st_ctim);
		stamps.fSize = sLONG8(info.st_size);
	}
	return stamps;
}

// The entries of a folder, links left out, in name order.
void ListFolder(const std::string& inFolder, std::vector<std::string>& outFiles, std::vector<std::string>& outFolders)
{
	std::error_code error;
	// A folder that cannot be opened gives an iterator already at its end, so nothing is added and
	// no error is raised.
	for (const auto& entry : fs::directory_iterator(inFolder, error)) {
		if (entry.is_symlink(error))
			continue;
		if (entry.is_directory(error))
			outFolders.push_back(entry.path().string());
		else if (entry.is_regular_file(error))
			outFiles.push_back(entry.path().string());
	}
	// Directory iteration has no set order. Sorting makes the order of packing repeatable, and
	// with it the choice of new archive names.
	std::sort(outFiles.begin(), outFiles.end());
	std::sort(outFolders.begin(), outFolders.end());
}

// Adds to three running sums: modification stamps, creation stamps, and file sizes mixed with
// hashes of folder names. The sums are unsigned and simply wrap. Without inDeep a subfolder adds
// its own stamps and name but nothing from inside it.
void AddFolderTreeToSignature(const std::string& inFolder, uLONG8 ioSums[3], bool inDeep)
{
	std::vector<std::string> files;
	std::vector<std::string> folders;
	ListFolder(inFolder, files, folders);
	for (const std::string& file : files) {
		VStamps stamps = StampsOf(file);
		ioSums[0] += stamps.fModification;
		ioSums[1] += stamps.fCreation;
		ioSums[2] += uLONG8(stamps.fSize);
	}
	for (const std::string& folder : folders) {
		VStamps stamps = StampsOf(folder);
		ioSums[0] += stamps.fModification;
		ioSums[1] += stamps.fCreation;
		ioSums[2] += TextOf(fs::path(folder).filename().string()).GetHashValue();
		if (inDeep)
			AddFolderTreeToSignature(folder, ioSums, inDeep);
	}
}

void CollectEmptyFolders(const std::string& inRoot, const std::string& inFolder, std::vector<VXmlCSCacheDirectoryNode>& ioNodes)
{
	std::vector<std::string> files;
	std::vector<std::string> folders;
	ListFolder(inFolder, files, folders);
	for (const std::string& folder : folders) {
		// A folder whose name starts with a dot is passed over with everything beneath it.
		if (fs::path(folder).filename().string().rfind('.', 0) == 0)
			continue;
		std::error_code error;
		// A folder holding only a link is not empty to this test. It is entered instead and gives
		// no record, because ListFolder leaves links out.
		if (fs::is_empty(folder, error))
			ioNodes.emplace_back(inRoot, folder);
		else
			CollectEmptyFolders(inRoot, folder, ioNodes);
	}
}

// Removes the entries but keeps the folder itself. A link among them is removed without touching
// its target.
void EmptyFolder(const std::string& inFolder)
{
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(inFolder, error))
		fs::remove_all(entry.path(), error);
}

bool SameFile(const std::string& inA, const std::string& inB)
{
	std::error_code error;
	// Compares what the paths lead to, not their spelling, so two different paths to one folder
	// match.
	return fs::exists(inA, error) && fs::exists(inB, error) && fs::equivalent(inA, inB, error);
}

} // namespace

// --- Records

VXmlCSCacheNode::VXmlCSCacheNode()
	: VXmlComplexNode(VString("File"), 4)
{}

VXmlCSCacheNode::VXmlCSCacheNode(const VString& inArchiveName, const VString& inName, const VString& inType, const VString& inContents)
	: VXmlCSCacheNode()
{
	fFields[0] = inArchiveName;
	fFields[1] = inName;
	fFields[2] = inType;
	fFields[3] = inContents;
}

bool VXmlCSCacheNode::GetFieldName(sLONG inIndex, VString& outName) const
{
	if (inIndex < 1 || inIndex > 4)
		return false;
	outName = VString(kFileFields[inIndex - 1]);
	return true;
}

bool VXmlCSCacheNode::GetFieldValue(sLONG inIndex, VString& outValue) const
{
	if (inIndex < 1 || inIndex > 4)
		return false;
	outValue = fFields[inIndex - 1];
	return true;
}

bool VXmlCSCacheNode::SetFieldValue(sLONG inIndex, const VString& inValue)
{
	if (inIndex < 1 || inIndex > 4)
		return false;
	fFields[inIndex - 1] = inValue;
	return true;
}

VXmlCSCacheDirectoryNode::VXmlCSCacheDirectoryNode()
	: VXmlComplexNode(VString("Folder"), 3)
{}

VXmlCSCacheDirectoryNode::VXmlCSCacheDirectoryNode(const std::string& inRoot, const std::string& inFolder)
	: VXmlCSCacheDirectoryNode()
{
	// Root "/src" and folder "/src/a/b" give "a/b", kept as "/a/b". A folder outside the root
	// gives a path starting with "..", and fPath then stays empty.
	std::string relative = fs::path(inFolder).lexically_relative(inRoot).generic_string();
	if (!relative.empty() && relative.rfind("..", 0) != 0)
		fPath = "/" + relative;
	VStamps stamps = StampsOf(inFolder);
	fCreation = sLONG8(stamps.fCreation);
	fModification = sLONG8(stamps.fModification);
}

bool VXmlCSCacheDirectoryNode::GetFieldName(sLONG inIndex, VString& outName) const
{
	if (inIndex < 1 || inIndex > 3)
		return false;
	outName = VString(kFolderFields[inIndex - 1]);
	return true;
}

bool VXmlCSCacheDirectoryNode::GetFieldValue(sLONG inIndex, VString& outValue) const
{
	switch (inIndex) {
		case 1:
			outValue = TextOf(fPath);
			return true;
		case 2:
			outValue = TextOf(std::to_string(fCreation));
			return true;
		case 3:
			outValue = TextOf(std::to_string(fModification));
			return true;
		default:
			return false;
	}
}

bool VXmlCSCacheDirectoryNode::SetFieldValue(sLONG inIndex, const VString& inValue)
{
	std::string text = inValue.ToUTF8();
	switch (inIndex) {
		case 1:
			fPath = text;
			return true;
		case 2:
		case 3: {
			char* end = nullptr;
			sLONG8 value = std::strtoll(text.c_str(), &end, 10);
			// The whole text must be a number. "12x" stops at the x, and an empty text does not
			// move the end pointer; both are refused and the old value stays.
			if (end == text.c_str() || *end != '\0')
				return false;
			(inIndex == 2 ? fCreation : fModification) = value;
			return true;
		}
		default:
			return false;
	}
}

bool VXmlCSCacheDirectoryNode::CreateFolder(const std::string& inRoot) const
{
	// The stored path starts with a slash, which is taken off because the folder is opened
	// relative to the root's descriptor.
	std::string relative = fPath.rfind('/', 0) == 0 ? fPath.substr(1) : fPath;
	// The root must already exist, since this open does not create it.
	int root = ::open(inRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (root < 0)
		return false;
	int folder = OpenFolderBeneath(root, relative, true);
	::close(root);
	if (folder < 0)
		return false;
	::close(folder);
	return true;
}

// --- The description

void VCacheEntries::Append(const std::string& inArchive, const std::string& inName, const std::string& inType, const std::string& inContents)
{
	fArchives.push_back(inArchive);
	fNames.push_back(inName);
	fTypes.push_back(inType);
	fContents.push_back(inContents);
}

// The four lists lose the same index together; erasing from just one would pair later names with
// the wrong archives. fFolders is a separate list and is not touched.
void VCacheEntries::Erase(size_t inIndex)
{
	fArchives.erase(fArchives.begin() + long(inIndex));
	fNames.erase(fNames.begin() + long(inIndex));
	fTypes.erase(fTypes.begin() + long(inIndex));
	fContents.erase(fContents.begin() + long(inIndex));
}

// Gives the first match when a name occurs twice, and -1 for none.
long VCacheEntries::Find(const std::string& inName) const
{
	auto found = std::find(fNames.begin(), fNames.end(), inName);
	return found == fNames.end() ? -1 : long(found - fNames.begin());
}

VClientServerCache::VClientServerCache(VFile* inFile)
	: VXmlPrefsFile(inFile, kCacheNamespace)
{}

void VClientServerCache::ReadEntries(VCacheEntries& ioEntries, bool inWithFolders)
{
	std::vector<std::unique_ptr<VXmlComplexNode>> nodes;
	if (ReadComplexNodeArray(VString("/CacheFiles"), VString("File"), VXmlCSCacheNode(), nodes)) {
		for (const auto& node : nodes) {
			VString fields[4];
			for (sLONG i = 0; i < 4; ++i)
				(void)node->GetFieldValue(i + 1, fields[i]);
			ioEntries.Append(fields[0].ToUTF8(), fields[1].ToUTF8(), fields[2].ToUTF8(), fields[3].ToUTF8());
		}
	}
	// The file records must go before folders are read, because the loop below casts every node to
	// the folder type.
	nodes.clear();
	if (inWithFolders && ReadComplexNodeArray(VString("/CacheFiles"), VString("Folder"), VXmlCSCacheDirectoryNode(), nodes)) {
		for (const auto& node : nodes)
			ioEntries.fFolders.push_back(*static_cast<const VXmlCSCacheDirectoryNode*>(node.get()));
	}
}

void VClientServerCache::WriteEntries(const VCacheEntries& inEntries)
{
	Clear();
	std::vector<VXmlCSCacheNode> files;
	for (size_t i = 0; i < inEntries.size(); ++i)
		files.emplace_back(TextOf(inEntries.fArchives[i]), TextOf(inEntries.fNames[i]), TextOf(inEntries.fTypes[i]), TextOf(inEntries.fContents[i]));
	// Pointers are taken only once the vector of records is complete, as its growth would move the
	// records and leave them dangling.
	std::vector<const VXmlComplexNode*> nodes;
	for (const VXmlCSCacheNode& node : files)
		nodes.push_back(&node);
	(void)WriteComplexNodeArray(VString("/CacheFiles"), nodes);
	(void)SetLong(VString("/CacheFiles/version"), kCacheDescriptionVersion);
	nodes.clear();
	for (const VXmlCSCacheDirectoryNode& node : inEntries.fFolders)
		nodes.push_back(&node);
	if (!nodes.empty())
		(void)WriteComplexNodeArray(VString("/CacheFiles"), nodes);
}

// Null means no cache folder, a description that does not load, or one of another version. A
// folder that has no description yet gives an empty object, ready to be filled and saved.
std::unique_ptr<VClientServerCache> OpenFolderCache(const std::string& inCacheFolder)
{
	std::error_code error;
	if (!fs::is_directory(inCacheFolder, error))
		return nullptr;
	std::string path = (fs::path(inCacheFolder) / kCacheDescriptionName).string();
	VRefPtr<VFile> file(new VFile(TextOf(path)), false);
	auto cache = std::make_unique<VClientServerCache>(file.Get());
	if (!file->Exists())
		return cache;
	// The description is this program's own: no document type is needed to read it.
	if (!cache->Load(false))
		return nullptr;
	sLONG version = 0;
	if (!cache->GetLong(VString("/CacheFiles/version"), version) || version != kCacheDescriptionVersion) {
		// With the outdated description deleted, the next call finds no file and returns an empty
		// object instead of null.
		fs::remove(path, error);
		return nullptr;
	}
	return cache;
}

// --- Signatures and names

std::string MakeFileSignature(const std::string& inPath)
{
	VStamps stamps = StampsOf(inPath);
	// The numbers are run together: stamps 12 and 34 with size 5 give "12345". BuildItemArchive
	// tests the text only for equality.
	return std::to_string(stamps.fModification) + std::to_string(stamps.fCreation) + std::to_string(stamps.fSize);
}

std::string MakeFolderSignature(const std::string& inPath, bool inDeep)
{
	VStamps stamps = StampsOf(inPath);
	// The third sum starts from the hash of the folder's name, where a file's signature has its
	// size.
	uLONG8 sums[3] = { stamps.fModification, stamps.fCreation, TextOf(fs::path(inPath).filename().string()).GetHashValue() };
	AddFolderTreeToSignature(inPath, sums, inDeep);
	return std::to_string(sums[0]) + std::to_string(sums[1]) + std::to_string(sums[2]);
}

std::string MakeArchiveName(const std::vector<std::string>& inOld, const std::vector<std::string>& inNew, const std::string& inItemPath, bool inFolder)
{
	fs::path path(inItemPath);
	// A file loses its last extension, so "notes.tar.gz" gives "notes.tar", while a folder keeps
	// its full name. Leading dots go next: folder ".git" gives "git", and a name of dots alone
	// gives an empty base.
	std::string base = inFolder ? path.filename().string() : path.stem().string();
	base.erase(0, base.find_first_not_of('.') == std::string::npos ? base.size() : base.find_first_not_of('.'));
	base.erase(std::remove_if(base.begin(), base.end(), [](char c) { return uint8_t(c) < 32; }), base.end());
	for (int n = 0;; ++n) {
		// Tries the plain base, then "_1", "_2" and so on. Old names are avoided as well as new
		// ones, because an archive from the previous build may still be on disk under that name.
		std::string candidate = base + (n > 0 ? "_" + std::to_string(n) : std::string()) + kFolderArchiveExtension;
		if (std::find(inOld.begin(), inOld.end(), candidate) == inOld.end() && std::find(inNew.begin(), inNew.end(), candidate) == inNew.end())
			return candidate;
	}
}

// --- Building

namespace {

// Packs one item unless its signature and archive are those of its old entry; false when
// its archive could not be written (then deleted).
bool BuildItemArchive(const std::string& inItem, bool inFolder, const std::string& inSourceFolder, const std::string& inCacheFolder, const std::string& inSignature, const VCacheEntries& inOld, VCacheEntries& ioNew)
{
	std::string name = fs::path(inItem).filename().string();
	// The description stores names without backslashes, so the lookup below must use the same
	// form.
	name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
	long found = inOld.Find(name);
	// The entry is reused only if the signature matches, an archive name is recorded and that
	// archive still exists. An archive deleted by hand is therefore rebuilt even though its item
	// is unchanged.
	if (found >= 0 && inOld.fContents[size_t(found)] == inSignature && !inOld.fArchives[size_t(found)].empty() && fs::exists(fs::path(inCacheFolder) / inOld.fArchives[size_t(found)])) {
		ioNew.Append(inOld.fArchives[size_t(found)], inOld.fNames[size_t(found)], inOld.fTypes[size_t(found)], inOld.fContents[size_t(found)]);
		return true;
	}
	// A changed item keeps its recorded archive name; only an item without one gets a new name.
	std::string archive = found >= 0 && !inOld.fArchives[size_t(found)].empty() ? inOld.fArchives[size_t(found)] : MakeArchiveName(inOld.fArchives, ioNew.fArchives, inItem, inFolder);
	// The entry is added before packing, so on failure the last element of each list is the one to
	// blank.
	ioNew.Append(archive, name, inFolder ? kTypeFolder : kTypeFile, inSignature);
	VFileFolderStream stream;
	stream.SetBaseFolder(inSourceFolder);
	VError err = inFolder ? stream.AddFolder(inItem) : stream.AddFile(inItem);
	std::string path = (fs::path(inCacheFolder) / archive).string();
	if (err == VE_OK)
		err = stream.SetDestinationFile(path);
	stream.SetCompression(1, false);
	stream.SetProgressCallback(FolderArchiveProgress(nullptr));
	if (err == VE_OK)
		err = stream.Proceed();
	if (err == VE_OK)
		return true;
	std::error_code error;
	fs::remove(path, error);
	// With no archive name and no signature, the entry cannot pass for an up-to-date one.
	ioNew.fArchives.back().clear();
	ioNew.fContents.back().clear();
	return false;
}

} // namespace

bool BuildFolderCache(const std::string& inSourceFolder, const std::string& inCacheFolder, bool inDeep)
{
	std::error_code error;
	bool sourceExists = fs::is_directory(inSourceFolder, error);
	std::unique_ptr<VClientServerCache> cache = OpenFolderCache(inCacheFolder);
	VCacheEntries newEntries;
	// Only a deep build records empty folders.
	if (sourceExists && inDeep)
		CollectEmptyFolders(inSourceFolder, inSourceFolder, newEntries.fFolders);
	VCacheEntries old;
	if (cache) {
		// Old folder records are not asked for, since the list was just collected afresh from the
		// source.
		cache->ReadEntries(old, false);
		std::vector<std::string> files;
		std::vector<std::string> folders;
		ListFolder(inCacheFolder, files, folders);
		for (const std::string& file : files) {
			std::string name = fs::path(file).filename().string();
			std::string lower = name;
			std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
			if (lower == "cache.xml")
				continue;
			auto archive = std::find(old.fArchives.begin(), old.fArchives.end(), name);
			if (archive == old.fArchives.end()) {
				// An archive the description does not list can never be reused, so it is deleted.
				fs::remove(file, error);
				continue;
			}
			size_t index = size_t(archive - old.fArchives.begin());
			// The name comes from the description file, so it is joined to the source folder only
			// if it is a plain relative path; otherwise the archive is left alone.
			if (!sourceExists || !IsPlainRelativePath(old.fNames[index]))
				continue;
			// symlink_status does not follow links, so an item that is now a link counts as
			// present even when its target is missing.
			if (!fs::exists(fs::symlink_status(fs::path(inSourceFolder) / old.fNames[index]))) {
				fs::remove(file, error);
				// Erasing shifts the later indexes, which does no harm here because each file is
				// looked up anew.
				old.Erase(index);
			}
		}
	} else if (fs::is_directory(inCacheFolder, error)) {
		// The folder exists but its description was refused, so nothing says which item each
		// archive holds; all of it goes and every item is packed again.
		EmptyFolder(inCacheFolder);
	}
	// When the source is missing, the archives that a readable description lists are kept, as the
	// sweep above skips them.
	if (!sourceExists)
		return true;
	std::vector<std::string> files;
	std::vector<std::string> folders;
	ListFolder(inSourceFolder, files, folders);
	// The cache may lie directly in the source folder. Packing it would put the archives into an
	// archive of themselves.
	std::erase_if(folders, [&](const std::string& inFolder) { return SameFile(inFolder, inCacheFolder); });
	if (files.empty() && folders.empty()) {
		if (fs::is_directory(inCacheFolder, error))
			EmptyFolder(inCacheFolder);
		return true;
	}
	fs::create_directories(inCacheFolder, error);
	// Opened again because the first attempt may have found no folder or a refused description.
	// The entries already read and pruned stay in old.
	cache = OpenFolderCache(inCacheFolder);
	if (!cache)
		return true;
	bool written = true;
	// Folders go first, then files, each from last name to first. New items "a.md" and "a.txt"
	// thus get base "a" for "a.txt" and "a_1" for "a.md". The first failure ends both loops.
	for (auto folder = folders.rbegin(); written && folder != folders.rend(); ++folder)
		written = BuildItemArchive(*folder, true, inSourceFolder, inCacheFolder, MakeFolderSignature(*folder, inDeep), old, newEntries);
	for (auto file = files.rbegin(); written && file != files.rend(); ++file)
		written = BuildItemArchive(*file, false, inSourceFolder, inCacheFolder, MakeFileSignature(*file), old, newEntries);
	// The description is replaced only when every item succeeded. After a failure the earlier one
	// stays on disk with its old signatures, so items that changed are packed again by the next
	// build.
	if (written) {
		cache->WriteEntries(newEntries);
		(void)cache->Save();
	}
	return true;
}
