#pragma once

// The byte-order swapper of Mac-era data: numbered templates, read from the text of
// "ByteSwap.TXT" (docs/byteswap.md), describe a layout as a list of items (bytes passed
// over, 16-bit and 32-bit numbers swapped, strings, tables repeated a fixed number of times
// or as many times as a count read before them, switches on a selector, padding), and are
// applied in place in either direction: to native (big-endian numbers become the machine's)
// or to big-endian. Counts and selectors are always read in native order.

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The answer of a walk that ran past the data's length, went deeper than kMaxSwapDepth or
// named a template that is not defined.
constexpr int32_t kSwapPastEnd = -193;
// The errors of reading templates.
constexpr int32_t kSwapFileNotFound = -43;
constexpr int32_t kSwapSyntaxError = -192;
// Templates applying templates (tables of tables) go at most this deep.
constexpr int kMaxSwapDepth = 32;
// The longest line a template file holds.
constexpr size_t kMaxSwapLineLength = 255;

class VSwapMgr {
public:
	// The item kinds, by keyword ("Rien": a word that is no keyword starts a template, which
	// is then kept as kTemplate).
	enum class Kind : int32_t {
		kTemplateStart = 0,
		kChar = 1,
		kWord = 2,
		kLong = 3,
		kStrVar = 4,
		kStrFix = 5,
		kTabVar = 6,
		kTabFix = 7,
		kEndTemplate = 8,
		kTemplate = 9,
		kEndOfFile = 10,
		kReal = 11,
		kSwitch = 12,
		kCase = 13,
		kEndSwitch = 14,
		kEndCase = 15,
		kPadWord = 16,
		kPadLong = 17
	};

	struct Item {
		Kind fKind = Kind::kChar;
		std::string fName;
		// The count, byte count, template number, case value, or the index of the sibling whose
		// last number is a table's count or a switch's selector (-1: none), by kind.
		int32_t fValue = 0;
		// A table's template (owned by the manager).
		const Item* fSubTemplate = nullptr;
		// A template's, switch's or case's items.
		std::vector<std::unique_ptr<Item>> fItems;
	};

	// Reads the templates of the text; 0, or kSwapSyntaxError with the line in outLine (from 1).
	// A template defined again replaces the earlier one.
	int32_t LoadTemplates(std::string_view inText, int32_t* outLine = nullptr);
	const Item* GetTemplate(int32_t inNumber) const;
	int32_t GetTemplateCount() const { return int32_t(fTemplates.size()); }

	// Applies the template to inLength bytes of data in place. The bytes the walk covered go to
	// outCovered (may be null). 0, or kSwapPastEnd when the layout runs past the length (the
	// numbers that lie past it are left).
	int32_t Swap(int32_t inNumber, void* ioData, size_t inLength, bool inToNative, int32_t* outCovered) const;

private:
	std::vector<std::unique_ptr<Item>> fTemplates; // by number, null where none is defined
	std::vector<std::unique_ptr<Item>> fReplaced;  // defined again: kept for the tables naming them
};

// --- The process's templates

// Reads "ByteSwap.TXT" of the program's resources and makes the process's templates of it;
// 0, kSwapFileNotFound when the file cannot be read, or kSwapSyntaxError.
ulmo::VError LoadByteSwapTemplates();
// Makes the process's templates of a text (what the file holds); 0 or kSwapSyntaxError.
int32_t LoadByteSwapTemplatesFromText(std::string_view inText);
// The process's templates; null before they are loaded.
std::shared_ptr<const VSwapMgr> GetSwapMgr();

// Set by a walk or a coded layout that found the data ending before its layout; cleared when
// a walk begins. Kept per thread.
bool GetSwapError();
void SetSwapError(bool inError);

// The process's template inNumber to native (a flag of -1 does nothing) or to big-endian.
// A template that is not loaded answers kSwapPastEnd with the error flag set.
int32_t SwapDataByTemplate(int32_t inNumber, void* ioData, int32_t inFlag, int32_t* outCovered, size_t inLength);
int32_t SwapDataByTemplateToBigEndian(int32_t inNumber, void* ioData, int32_t inFlag, int32_t* outCovered, size_t inLength);
// Either direction; true (the error flag tells whether the data was too short).
bool SwapByTemplateInDirection(int32_t inNumber, bool inToNative, size_t inLength, void* ioData);
void SwapLongValue(uint32_t* ioValue);

// The 12-byte header of a form list ('TFQz': its count and two more 32-bit numbers) by template
// 135: the process's when loaded, else the layout the program's file gives it (the tools load
// no template file). Nothing past inSize; false when the header is shorter.
bool SwapFormListHeader(bool inToNative, void* ioData, size_t inSize);
