#pragma once

// What a path names for opening: a database package folder ("NAME.qzbase") is turned into its
// structure file, and a structure file's header tells where its data file is, which code it
// holds and how it was last opened.

#include "platform/base/VFilePath.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <functional>

class CDBQzDatabase;

// Extensions of the files of a database (compared without regard to case).
inline constexpr const char* kStructureExtension = "QzB";
inline constexpr const char* kCompiledStructureExtension = "QzC";
inline constexpr const char* kDataFileExtension = "QzD";
inline constexpr const char* kPackageExtension = "qzbase";
// The engine base's extra property naming the data file, as the structure records it.
inline constexpr const char* kDataFilePathKey = "data_file_path";

// Whether the path's extension is that one, in any case.
bool HasExtension(const ulmo::VFilePath& inPath, const char* inExtension);

// The structure file of a package folder, empty unless the folder exists and its name ends
// with ".qzbase". Tried in order: BASE.QzB, the first file with extension QzB, BASE.QzC,
// the first file with extension QzC (files only, in name order), BASE being the folder's name
// less ".qzbase".
ulmo::VFilePath FindStructureInPackage(const ulmo::VFilePath& inFolder);

// The code a structure file holds.
enum EStructureCodeKind : ulmo::sLONG {
	kInterpretedCodeOnly = 0,
	kCompiledCodeOnly = 1,
	kInterpretedAndCompiledCode = 2,
	kUnknownCode = 3
};

struct VStructureInfo {
	ulmo::VString fDataPathText; // as stored in the structure
	ulmo::VFilePath fDataPath; // resolved; empty when none or refused
	EStructureCodeKind fKind = kUnknownCode;
	ulmo::sLONG fLastOpeningMode = 0;
	ulmo::sLONG8 fVersion = 0;
	ulmo::VError fError = ulmo::VE_OK; // the engine's when it could not read the header
};

// Reads the header of a structure file as a bag, without opening its data file: one
// reference in *outHeader, or an error.
using StructureHeaderReader = std::function<ulmo::VError(const ulmo::VFilePath& inStructure, ulmo::VValueBag** outHeader)>;
// The engine's reader: the structure opened read-only for its extra properties.
ulmo::VError ReadStructureHeaderFromEngine(const ulmo::VFilePath& inStructure, ulmo::VValueBag** outHeader);

// The data file path a structure file records, as stored, and the code it holds, read through
// the reader in an error context of its own. With a header: its "data_file_path" (else
// VE_PROPERTY_NOT_FOUND) and the kind its stamps give. Without one: kind 1 for a QzC file,
// else 0, and the reader's error. No reader: kind 3 and VE_UNKNOWN_ERROR. outHeader, when
// given, receives the header (or null).
ulmo::VError ReadRecordedDataFilePath(const ulmo::VFilePath& inStructure, ulmo::VString& outText, EStructureCodeKind& outKind, ulmo::VRefPtr<ulmo::VValueBag>* outHeader = nullptr,
	const StructureHeaderReader& inReader = ReadStructureHeaderFromEngine);

// The data path, code kind, last opening mode and version of a structure file; the stored
// data path is resolved against inBundleFolder (see FileFromTypedPath). A missing file
// gives kind 3 and no error; a header the engine cannot read gives the kind of the extension
// (1 for QzC, else 0) and the engine's error.
VStructureInfo GetStructureInfo(const ulmo::VFilePath& inStructure, const ulmo::VFilePath& inBundleFolder, const StructureHeaderReader& inReader = ReadStructureHeaderFromEngine);

// The data file path recorded in an engine base's extra properties ("data_file_path"):
// VE_PROPERTY_NOT_FOUND when none is recorded or there is no base.
ulmo::VError GetHostDataFilePath(const CDBQzDatabase* inBase, ulmo::VString& outText);
// Records the text as the base's data file path, its other extra properties kept; nothing is
// written when the base holds that text already.
ulmo::VError SetDataFilePath(CDBQzDatabase* ioBase, const ulmo::VString& inText);

// A path typed or stored in the older notations: ":a:b" (colons for separators) and "\a\b"
// are taken inside the folder of the base path (the base itself when it is a folder), an
// absolute path as it stands; another text is taken inside that folder too. A relative text
// never leaves the folder: one that would (a ".." step above it) gives an empty path. An
// empty text gives an empty path.
ulmo::VFilePath FileFromTypedPath(const ulmo::VFilePath& inBasePath, const ulmo::VString& inText);
