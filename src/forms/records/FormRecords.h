#pragma once

// The form runtime's in-memory form: a header record per form and a chain of object
// description records per page, each a zero-filled relocatable block reached through a
// handle. No file stores these layouts; everyone reads them through the structs below.

#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <cstddef>
#include <cstdint>

// The 64-bit set of form event numbers: event n is bit n % 32 of word n / 32.
struct EventSet {
	uint32_t fWords[2] = { 0, 0 };
	void Clear() { fWords[0] = fWords[1] = 0; }
	bool IsEmpty() const { return fWords[0] == 0 && fWords[1] == 0; }
	bool operator==(const EventSet&) const = default;
};

// Record kinds of the records' common header.
enum : uint8_t {
	kRecordKindShape = 2,
	kRecordKindOval = 4,
	kRecordKindStaticText = 5,
	kRecordKindVariable = 9,
	kRecordKindStaticPicture = 10,
	kRecordKindSubform = 11,
	kRecordKindFormHeader = 17,
	kRecordKindGroupBox = 20,
	kRecordKindLibraryPicture = 21,
	kRecordKindWebArea = 23
};

// Object flags of the common header.
constexpr uint8_t kRecordFlagHidden = 0x02;
constexpr uint8_t kRecordFlagMemorizeValue = 0x04;

// Every record starts with this header. The name is owned by the record (never null in a
// record made by the allocators) and freed by the dispose calls below.
struct RecordHeader {
	MemHandle fNext; // next object of the same page; null at the end of the chain
	MemHandle fLink; // a second link, cleared
	uint8_t fKind;
	uint8_t fReserved[2];
	uint8_t fFlags;
	uint32_t fPad;
	ulmo::VString* fName;
};

struct PageEntry {
	MemHandle fFirst;
	MemHandle fLast;
};

constexpr uint32_t kFormHeaderDefaultOptions = 0x1EBD3DFB;
constexpr size_t kInheritedFormNameSize = 32; // a Pascal string of at most 31 characters

// A form's header. Page entries follow the struct, one per page from 0 to fPageCount.
struct FormHeaderRecord {
	RecordHeader fHeader; // fName: the window title
	uint32_t fOptions;
	EventSet fEvents;
	int16_t fPageCount; // pages without page 0
	uint8_t fRuntimeFlags[2]; // both 1: owned by the runtime
	uint8_t fFixedWidth;
	uint8_t fFixedHeight;
	int16_t fMinWidth;
	int16_t fMinHeight;
	int16_t fMaxWidth;
	int16_t fMaxHeight;
	int16_t fFormWidth; // negative: a margin from the right edge
	int16_t fFormHeight; // negative: a margin from the bottom edge
	uint8_t fMemorizeGeometry;
	uint8_t fScrollBarOption; // not 0: the bars may hide
	uint8_t fKeepLeftToRight; // not 0: laid out left to right in a right-to-left interface
	uint32_t fGeometryStamp;
	int16_t fInheritedTable;
	uint8_t fInheritedName[kInheritedFormNameSize];
	uint8_t fPad2[6];
	ulmo::VString* fSizeAnchor;
};

constexpr size_t kFormHeaderPagesOffset = sizeof(FormHeaderRecord);

// --- Allocators. Each answers a zero-filled handle with the common header prepared (links
// cleared, flag bits 0 to 2 cleared, an empty name) or null when memory runs out.
// A record of the kind, inSize bytes at least the header's.
MemHandle NewDescriptionRecord(uint8_t inKind, int32_t inSize);
// A form header with page entries for pages 0 to inPageCount, limits 0, 0, 32767, 32767,
// form size -1 by -1, an empty size anchor. Null for a negative count.
MemHandle NewRuntimeFormRecord(int16_t inPageCount);

// --- Access. The pointers are valid until the block moves (a resize).
inline RecordHeader* GetRecordHeader(MemHandle inRecord) { return inRecord ? reinterpret_cast<RecordHeader*>(*inRecord) : nullptr; }
inline FormHeaderRecord* GetFormHeader(MemHandle inRecord) { return inRecord ? reinterpret_cast<FormHeaderRecord*>(*inRecord) : nullptr; }
// Page inPage (0 to the page count) of a form header; null outside.
PageEntry* GetFormPage(MemHandle inFormHeader, int32_t inPage);
// Number of records in the chain that starts there.
int32_t CountRecordChain(MemHandle inFirst);

// --- Disposal: the record's own strings, then its block.
void DisposeDescriptionRecord(MemHandle inRecord);
// Each record of the chain.
void DisposeRecordChain(MemHandle inFirst);
// The header with every page's chain.
void DisposeFormHeaderRecord(MemHandle inFormHeader);

// --- Copies (FormRecordCopies.cpp).
// A new form header with the source's fields, names and pages, each page's chain (from its
// first to its last record) copied record by record with lists of its own, in an arena of its
// own; the caller disposes of it. Null when the source is no form header, a record of its
// chains is of another layout, or memory runs out.
MemHandle DuplicateFormHeaderRecord(MemHandle inSource);
