#pragma once

// Paths given to commands as texts, and the open documents they refer to by number. A text
// that does not start with "/" is relative to the database folder (one leading backslash is
// dropped first); "/" and "\" both separate in relative texts; a text ending with a
// separator names a folder. Getters that fail raise their file error on the block's frame.

#include "language/registry/CommandCallBlock.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"

// The folder that relative paths start from: the structure file's folder, or the current
// working folder for a database without one (a bare language process).
bool GetCommandDatabaseFolder(CommandCallBlock& ioBlock, ulmo::VFilePath& outFolder);

// False for an empty text; else true unless the text starts with "/" (drive-letter forms are
// plain names here).
bool IsRelativePathText(const ulmo::VString& inText);
// An empty text gives an empty path (false); as a folder, the path names the folder even
// without a trailing separator.
bool ResolvePathText(CommandCallBlock& ioBlock, const ulmo::VString& inText, ulmo::VFilePath& outPath, bool inAsFolder);
// A new file (one reference) of a path text resolved as a file; null when the text names no
// file path. The file need not exist.
ulmo::VFile* MakeFileFromPathText(CommandCallBlock& ioBlock, const ulmo::VString& inText);
// A new folder (one reference) of a path text: with inFullPath a system path as it stands,
// else resolved as ResolvePathText does; null for an empty path or one that names no folder path.
ulmo::VFolder* MakeFolderFromPathText(CommandCallBlock& ioBlock, const ulmo::VString& inText, bool inFullPath);

// What a path text names: 0 an existing folder (outPath its folder path), 1 an existing
// document (a file path), -43 neither. A text ending with "." that names nothing is tried
// once more without its dot.
enum : int32_t {
	kPathIsFolder = 0,
	kPathIsDocument = 1,
	kPathIsNothing = -43
};
int32_t ResolveFileOrFolder(CommandCallBlock& ioBlock, const ulmo::VString& inText, ulmo::VFilePath& outPath);

// Parameter N as a document (a missing one whose name ends with "." is tried without it).
// With inMustExist a missing document raises -43 (message 104) and answers false; without it
// the answer is true and the file need not exist (false only for an empty or invalid path).
bool GetParamFile(CommandCallBlock& ioBlock, int32_t inNumber, bool inMustExist, ulmo::VRefPtr<ulmo::VFile>& outFile);
// Parameter N as a "file://" URL or a full path: an existing file gives outFile and an empty
// outText; anything else no file and the parameter's text in outText.
void GetParamFileURLOrPath(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outText, ulmo::VRefPtr<ulmo::VFile>& outFile);
// The document of a path text, or for an empty text the one chosen in the open dialog over
// the kinds (cancelled: none). A missing name without extension takes the first kind's
// preferred one; with inMustExist a missing document raises -43. The last document path is
// set from the answer. True when a file came of it.
bool GetFileByDialogOrPath(CommandCallBlock& ioBlock, const ulmo::VString& inText, const ulmo::VString& inKinds, bool inMustExist, ulmo::VRefPtr<ulmo::VFile>& outFile);
// GetFileByDialogOrPath of parameter N. With inOptional an absent or non-text parameter
// counts as an empty text; without it a parameter that is no text answers false.
bool GetParamFileByDialog(CommandCallBlock& ioBlock, int32_t inNumber, const ulmo::VString& inKinds, bool inMustExist, ulmo::VRefPtr<ulmo::VFile>& outFile, bool inOptional);
// Parameter N as a document to write (it need not exist). An empty path opens the save
// dialog over the kinds (cancelled: false without an error). With inAddExtension a path
// without extension takes the first kind's preferred one. The last document path is set.
bool GetParamFileForWriting(CommandCallBlock& ioBlock, int32_t inNumber, const ulmo::VString& inKinds, bool inAddExtension, ulmo::VRefPtr<ulmo::VFile>& outFile);
// Parameter N as a folder; with inMustExist a missing one raises -120 (message 104).
bool GetParamFolder(CommandCallBlock& ioBlock, int32_t inNumber, bool inMustExist, ulmo::VRefPtr<ulmo::VFolder>& outFolder);

// Open documents travel as values of the time kind.
void SetResultDocumentRef(CommandCallBlock& ioBlock, int32_t inReference);
int32_t GetParamDocumentRef(CommandCallBlock& ioBlock, int32_t inNumber);
// True when parameter N is a document reference rather than a path.
bool IsParamDocumentRef(CommandCallBlock& ioBlock, int32_t inNumber);
// The process's open document of the reference; null when none (nothing raised).
ulmo::VFileDesc* FindProcessDocument(CommandCallBlock& ioBlock, int32_t inReference);

// A file error: message inMessage of list 91, the classic number, and item 1 of list 92
// followed by the path text as its detail.
void ThrowErrorWithPath(CommandCallBlock& ioBlock, int32_t inMessage, int32_t inNumber, const ulmo::VString& inText);
// A toolkit failure mapped to its classic number, with the path it concerns.
void RaiseToolkitFileError(CommandCallBlock& ioBlock, int32_t inMessage, ulmo::VError inError, const ulmo::VFilePath& inPath);

// Messages of list 91 the file commands report with.
enum : int32_t {
	kMessageReadDocument = 4,
	kMessageOpenDocument = 56,
	kMessageDocumentProperties = 75,
	kMessageWriteDocument = 76,
	kMessageCreateFolder = 103,
	kMessageNotFound = 104,
	kMessageMoveDocument = 109,
	kMessageCopyOrDelete = 110,
	kMessageUnknownCharSet = 129
};
