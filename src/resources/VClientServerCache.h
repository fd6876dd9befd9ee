#pragma once

// The server's cache of a folder its clients copy: one archive per top-level item of the
// folder (a file, or a sub-folder with all it holds) and "Cache.xml", which lists each
// archive with the item's name, type and signature, and the empty folders to make again. An
// item whose signature did not change keeps its archive: only changed items are packed anew.

#include "platform/markup/VXmlPrefsFile.h"

#include <memory>
#include <string>
#include <vector>

constexpr const char* kCacheDescriptionName = "Cache.xml";
constexpr const char* kCacheNamespace = "http://namespace/reserved/2004/cache";
constexpr ulmo::sLONG kCacheDescriptionVersion = 11;
constexpr const char* kFolderArchiveExtension = ".qzarchive";

class VXmlCSCacheNode : public ulmo::VXmlComplexNode {
public:
	VXmlCSCacheNode();
	VXmlCSCacheNode(const ulmo::VString& inArchiveName, const ulmo::VString& inName, const ulmo::VString& inType, const ulmo::VString& inContents);
	ulmo::VXmlComplexNode* Clone() const override { return new VXmlCSCacheNode; }
	bool GetFieldName(ulmo::sLONG inIndex, ulmo::VString& outName) const override;
	bool GetFieldValue(ulmo::sLONG inIndex, ulmo::VString& outValue) const override;
	bool SetFieldValue(ulmo::sLONG inIndex, const ulmo::VString& inValue) override;

private:
	ulmo::VString fFields[4];
};

// An empty folder of the tree: its path below the root with "/" in front, and its times.
class VXmlCSCacheDirectoryNode : public ulmo::VXmlComplexNode {
public:
	VXmlCSCacheDirectoryNode();
	VXmlCSCacheDirectoryNode(const std::string& inRoot, const std::string& inFolder);
	ulmo::VXmlComplexNode* Clone() const override { return new VXmlCSCacheDirectoryNode; }
	bool GetFieldName(ulmo::sLONG inIndex, ulmo::VString& outName) const override;
	bool GetFieldValue(ulmo::sLONG inIndex, ulmo::VString& outValue) const override;
	bool SetFieldValue(ulmo::sLONG inIndex, const ulmo::VString& inValue) override;
	const std::string& GetPath() const { return fPath; }
	// Makes the folder below the root (only a plain path below it); true when it is there.
	bool CreateFolder(const std::string& inRoot) const;

private:
	std::string fPath;
	ulmo::sLONG8 fCreation = 0;
	ulmo::sLONG8 fModification = 0;
};

// The description in memory: the same index in each list is one item.
struct VCacheEntries {
	std::vector<std::string> fArchives;
	std::vector<std::string> fNames;
	std::vector<std::string> fTypes;
	std::vector<std::string> fContents;
	std::vector<VXmlCSCacheDirectoryNode> fFolders;

	size_t size() const { return fNames.size(); }
	void Append(const std::string& inArchive, const std::string& inName, const std::string& inType, const std::string& inContents);
	void Erase(size_t inIndex);
	// The index of the name, or -1.
	long Find(const std::string& inName) const;
};

class VClientServerCache : public ulmo::VXmlPrefsFile {
public:
	explicit VClientServerCache(ulmo::VFile* inFile);
	void ReadEntries(VCacheEntries& ioEntries, bool inWithFolders);
	void WriteEntries(const VCacheEntries& inEntries);
};

// The description of the cache folder: the empty one when there is no file yet; none when
// the folder is missing, the file does not parse, or is of another version (then deleted).
std::unique_ptr<VClientServerCache> OpenFolderCache(const std::string& inCacheFolder);

// Brings the cache of the source folder up to date; deep, the signature of a sub-folder
// covers everything below it. Failures leave the description as it was. The cache folder
// may lie inside the source folder: it is never an item.
bool BuildFolderCache(const std::string& inSourceFolder, const std::string& inCacheFolder, bool inDeep);

std::string MakeFileSignature(const std::string& inPath);
std::string MakeFolderSignature(const std::string& inPath, bool inDeep);
// The item's base name (the folder's name, the file's without its extension, leading dots
// and control characters dropped), then "_n" from 1 while the name is taken, ".qzarchive".
std::string MakeArchiveName(const std::vector<std::string>& inOld, const std::vector<std::string>& inNew, const std::string& inItemPath, bool inFolder);
