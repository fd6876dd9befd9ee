#pragma once

// User forms: the end users' named variants of a form. Each is a copy of the form's data kept
// in the user-form container (the structure's alternate container), and the copies of one form
// are listed in an index resource "FOQU". A copy is current while it carries the form's
// version marker; an older one is neither listed nor used, and is replaced when the user form
// is made again.
//
// The index, stored in the byte order of the machine that wrote it: a 32-bit count, then one
// 34-byte entry per user form, the copy's 16-bit resource number and the name as a 32-byte
// length-prefixed string in UTF-8 (at most 31 bytes, the rest zero).
//
// A stored form ("FOQz" n of the structure) has its index at number n and its copies as
// "FOQz" of the container, its marker the layout's "Vers" chunk. A form file has its index
// under a negative number named after the file's path, its copies as "FOQJ" (the description
// as JSON text), its marker a digest of that text.

#include "platform/base/VString.h"
#include "resources/CPseudoResContainer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class VQzDatabase;
struct VFormInfo;

constexpr ResType kUserFormIndexResType = ulmo::MakeOsType("FOQU");
constexpr ResType kUserFormFileCopyResType = ulmo::MakeOsType("FOQJ");
constexpr size_t kUserFormEntryBytes = 34;
constexpr size_t kUserFormNameMaxBytes = 31;

// What the operations answer.
constexpr int32_t kUserFormOK = 0;
constexpr int32_t kUserFormNotInHost = -9750; // no such form, no marker, or not the host's
constexpr int32_t kUserFormResourceMissing = -9752;
constexpr int32_t kUserFormNoDesignation = -9753;
constexpr int32_t kUserFormWindowsOpen = -9754;
constexpr int32_t kUserFormBadName = -9755; // empty, or over 31 bytes in UTF-8
constexpr int32_t kUserFormNoList = -9756; // no user-form container
constexpr int32_t kUserFormUnknown = -9757;
constexpr int32_t kUserFormExists = -9758;
constexpr int32_t kUserFormBadPath = -9759;

struct UserFormEntry {
	int16_t fNumber = 0;
	ulmo::VString fName;
};
using UserFormIndex = std::vector<UserFormEntry>;

// The index of stored bytes, in either byte order (the count that matches the size decides).
// False, and an empty index, for bytes that are not an index: a size other than 4 + 34 ×
// count, a number below 1, a name empty, over 31 bytes or not UTF-8.
bool ReadUserFormIndex(const void* inBytes, size_t inSize, UserFormIndex& outIndex);
// The stored form, in this machine's byte order; the names must fit (IsValidUserFormName).
std::vector<uint8_t> WriteUserFormIndex(const UserFormIndex& inIndex);
// The copy number of the first entry of that name (compared as the collator does), or 0.
int16_t FindUserFormByName(const UserFormIndex& inIndex, const ulmo::VString& inName);
// 1 to 31 bytes in UTF-8.
bool IsValidUserFormName(const ulmo::VString& inName);
// A form file's marker: a digest of its text, never 0.
int32_t UserFormTextMarker(const std::vector<uint8_t>& inText);

// The form whose user forms an operation reaches: where its index and copies are, and its
// current data and marker.
struct UserFormSource {
	CPseudoResContainer* fContainer = nullptr; // the user-form container; null without one
	CPseudoResContainer* fStructure = nullptr; // a stored form's own container
	ulmo::sLONG fFormNumber = 0; // a stored form's "FOQz" number; 0 for a form file
	ulmo::VString fFilePath; // a form file's path; empty for a stored form
	ResType fCopyType = 0;
	std::vector<uint8_t> fData; // a form file's description as JSON text
	int32_t fMarker = 0;
};

// The source of a form of the host database; inPath is the text that named a form file.
// kUserFormNotInHost for a form of another database, a form described by an object, or a
// form whose data carries no marker.
int32_t MakeUserFormSource(const VFormInfo& inForm, const ulmo::VString& inPath, UserFormSource& outSource);

// The index of the source (an empty one when there is none); false without one.
bool LoadUserFormIndex(const UserFormSource& inSource, UserFormIndex& outIndex);
// The number of the current copy of the user form, or 0. With inCreate a missing or older copy
// is made from the form's data (a new entry for a new name).
int16_t GetUserFormNumber(UserFormSource& ioSource, const ulmo::VString& inName, bool inCreate);
// inVisit with each current user form's name, in index order: 0, or kUserFormNoList.
int32_t ForEachUserForm(const UserFormSource& inSource, const std::function<void(const ulmo::VString&)>& inVisit);
// The copy and its entry (the index itself with its last entry); nothing when absent.
void RemoveUserForm(UserFormSource& ioSource, const ulmo::VString& inName);
// The operations of the language's create and delete: 0 or an error code above.
int32_t CreateUserForm(UserFormSource& ioSource, const ulmo::VString& inName);
int32_t DeleteUserForm(UserFormSource& ioSource, const ulmo::VString& inName);
