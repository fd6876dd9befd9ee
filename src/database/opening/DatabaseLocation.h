#pragma once

// The readers that turn a path into what to open: a shortcut file, a structure file (its
// header telling the data file), a package folder; and the data files tried beside a
// structure when the one it names is not there.

#include "database/opening/ApplicationOpener.h"
#include "database/opening/DatabaseFiles.h"
#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"

class VDatabaseStartupParameters;

inline constexpr const char* kDefaultDataFolderName = "Default Data";
inline constexpr const char* kDefaultDataFileName = "Default";

// Whether the path names an existing regular file (through a link).
bool IsExistingFile(const ulmo::VFilePath& inPath);
// Whether the path's extension is that of a structure or a compiled structure.
bool IsStructureKind(const ulmo::VFilePath& inPath);

// The structure's header into the parameters: its version, the structure (create false), the
// opening mode (2 compiled when last opened so and the version is known, else 1) and the
// data file it stores (create false, whether or not it exists). False when the parameters are
// null, the file is missing or its header cannot be read. A structure another process holds
// is still one.
bool ReadStructureFile(const ulmo::VFile* inFile, VDatabaseStartupParameters* ioParameters, const StructureHeaderReader& inReader = ReadStructureHeaderFromEngine);

// A shortcut file is loaded into the parameters (its structure only when of a structure
// kind); a structure file goes to ReadStructureFile; any other file answers false.
bool ReadDatabaseFile(const ulmo::VFile* inFile, VDatabaseStartupParameters* ioParameters, const StructureHeaderReader& inReader = ReadStructureHeaderFromEngine);

// A file path through ReadDatabaseFile, a folder path through its package's structure file.
bool ReadDatabasePath(const ulmo::VFilePath& inPath, VDatabaseStartupParameters* ioParameters, const StructureHeaderReader& inReader = ReadStructureHeaderFromEngine);

// "Default Data/Default.QzD" beside the structure, when it exists.
bool TryDefaultDataFile(const ulmo::VFilePath& inStructure, VDatabaseStartupParameters& ioParameters);
// The structure's own path with the data file extension, when it exists.
bool TrySameNameDataFile(const ulmo::VFilePath& inStructure, VDatabaseStartupParameters& ioParameters);

// The data file to open with the structure: the parameters' own with their create flag, else
// the one the structure stores, else the structure's name with the data file extension. A
// structure to be created makes its data file too. outCreate tells whether it is to be made.
ulmo::VFilePath ResolveDataFile(const ulmo::VFilePath& inStructure, const VDatabaseStartupParameters& inParameters, bool& outCreate, const StructureHeaderReader& inReader = ReadStructureHeaderFromEngine);

// Sets the data file (create false) to the path.
void SetDataFilePath(VDatabaseStartupParameters& ioParameters, const ulmo::VFilePath& inPath);
void SetStructureFilePath(VDatabaseStartupParameters& ioParameters, const ulmo::VFilePath& inPath);

// The request that opens the parameters' structure with their data file (and its create
// flag) and their tools flag; null without a structure file. One reference.
VApplicationOpenRequest* NewOpenRequest(const VDatabaseStartupParameters& inParameters);
