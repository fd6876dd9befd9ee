/*
 * Parses template text into trees of items and walks such a tree over a buffer, swapping its
 * numbers in place. LoadTemplates lets TemplateReader turn lines into items, and Swap hands one
 * finished template to a Walk, which moves a position forward and remembers the numbers it meets,
 * as later tables and switches take their counts and selectors from them. One manager is shared by
 * the process behind a mutex and replaced whole on a new load. The free functions fetch it, run
 * the swap and leave the outcome in a flag kept per thread.
 */
#include "resources/VSwapMgr.h"

#include "platform/base/VFile.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VProcess.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>

using namespace ulmo;

namespace {

using Item = VSwapMgr::Item;
using Kind = VSwapMgr::Kind;

// By kind; a word matches the first keyword it begins.
constexpr std::string_view kKeywords[] = { "Rien", "CHAR", "WORD", "LONG", "STRVAR", "STRFIX", "TABVAR", "TABFIX", ".", "Title", "End of File", "REAL", "SWITCH", "CASE",
	"ENDSWITCH", "ENDCASE", "PADWORD", "PADLONG" };
// The highest template number a file may define.
constexpr int32_t kMaxTemplateNumber = 65535;

struct Token {
	std::string fText;
	// Set when a '[' came just before the word, which tells the count in "LONG [2]" from the name
	// in "LONG Count".
	bool fBracketed = false;
};

// The order of kKeywords decides between keywords that share a beginning: "T" is TABVAR, "C" is
// CHAR, and CASE needs at least "CA". Case counts, so "End" gives End of File but "END" gives
// ENDSWITCH. A word longer than the keyword, such as "WORDS", matches none and starts a template.
Kind KindOfWord(std::string_view inWord)
{
	// Starts at 1 so that "Rien" is never matched; index 0 is the answer for words that are no
	// keyword.
	for (size_t k = 1; k < std::size(kKeywords); ++k)
		if (!inWord.empty() && kKeywords[k].substr(0, inWord.size()) == inWord)
			return Kind(k);
	return Kind::kTemplateStart;
}

// A decimal number with an optional sign; what follows the digits is ignored, no digit is 0.
int32_t NumberOf(const Token* inToken)
{
	if (!inToken)
		return 0;
	const std::string& text = inToken->fText;
	const bool hasSign = !text.empty() && (text[0] == '-' || text[0] == '+');
	const bool negative = hasSign && text[0] == '-';
	size_t at = hasSign ? 1 : 0;
	int64_t value = 0;
	// Clamping at each digit keeps the 64-bit product from overflowing however many digits follow.
	for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
		value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
	return int32_t(negative ? -value : value);
}

// Reads one text from front to back. It sees the manager's templates as they are added, so a table
// can name only a template completed before it; this also keeps templates from containing
// themselves.
class TemplateReader {
public:
	TemplateReader(std::string_view inText, const std::vector<std::unique_ptr<Item>>& inTemplates)
		: fText(inText)
		, fTemplates(inTemplates)
	{}

	int32_t GetLine() const { return fLine; }

	// The next line's tokens; false at the end of the text or on a line too long (fError).
	bool NextLine(std::vector<Token>& outTokens)
	{
		outTokens.clear();
		while (outTokens.empty()) {
			if (fAt >= fText.size())
				return false;
			// Blank lines give no tokens, so the loop goes on, but they still count in fLine. Two
			// equal line ends, such as LF LF, are two lines.
			size_t end = fAt;
			while (end < fText.size() && fText[end] != '\r' && fText[end] != '\n')
				++end;
			const std::string_view line = fText.substr(fAt, end - fAt);
			// CR LF and LF CR end one line.
			if (end < fText.size())
				end += (end + 1 < fText.size() && (fText[end + 1] == '\r' || fText[end + 1] == '\n') && fText[end + 1] != fText[end]) ? 2 : 1;
			fAt = end;
			++fLine;
			if (line.size() > kMaxSwapLineLength) {
				fError = true;
				return false;
			}
			bool bracket = false;
			for (size_t i = 0; i < line.size();) {
				const char c = line[i];
				if (c == ' ' || c == '\t' || c == ']') {
					++i;
				} else if (c == '[') {
					bracket = true;
					++i;
				} else {
					size_t j = i;
					while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '[' && line[j] != ']')
						++j;
					// A bracket also splits words: "Count[2]" gives "Count" and a bracketed "2".
					outTokens.push_back({ std::string(line.substr(i, j - i)), bracket });
					bracket = false;
					i = j;
				}
			}
		}
		return true;
	}

	// The template of that name among those read so far.
	const Item* FindTemplate(const std::string& inName) const
	{
		for (const auto& found : fTemplates)
			if (found && found->fName == inName)
				return found.get();
		return nullptr;
	}

	// An item of the line (its parent's items for the names of siblings, null inside a case);
	// null on a syntax error.
	std::unique_ptr<Item> ReadItem(const std::vector<Token>& inTokens, const Item* inParent, int inDepth)
	{
		auto item = std::make_unique<Item>();
		item->fKind = KindOfWord(inTokens[0].fText);
		const Token* first = inTokens.size() > 1 ? &inTokens[1] : nullptr;
		const Token* second = inTokens.size() > 2 ? &inTokens[2] : nullptr;
		switch (item->fKind) {
		case Kind::kTemplateStart:
			item->fKind = Kind::kTemplate;
			item->fName = inTokens[0].fText;
			item->fValue = NumberOf(first);
			// The template passes itself as the place to look up names. Its items are appended as
			// they are read, so a table or switch finds only siblings that stand above it.
			return ReadItemsUntil(*item, Kind::kEndTemplate, item.get(), inDepth) ? std::move(item) : nullptr;
		case Kind::kChar:
		case Kind::kWord:
		case Kind::kLong:
		case Kind::kReal:
			// One number unless a bracketed count follows: "LONG [2]" is two numbers without a
			// name, "LONG Count" is one named number.
			item->fValue = 1;
			if (first && first->fBracketed)
				item->fValue = NumberOf(first);
			else if (first)
				item->fName = first->fText;
			break;
		case Kind::kStrFix:
			item->fValue = NumberOf(first);
			break;
		case Kind::kTabFix:
			item->fValue = NumberOf(first);
			// The pointer stays valid after later loads, since templates are held by unique_ptr
			// and replaced ones move to fReplaced.
			item->fSubTemplate = second ? FindTemplate(second->fText) : nullptr;
			if (!item->fSubTemplate)
				return nullptr;
			break;
		case Kind::kTabVar:
			item->fValue = first ? SiblingIndex(inParent, first->fText) : -1;
			item->fSubTemplate = second ? FindTemplate(second->fText) : nullptr;
			if (!item->fSubTemplate)
				return nullptr;
			break;
		case Kind::kSwitch:
			item->fValue = first ? SiblingIndex(inParent, first->fText) : -1;
			return ReadItemsUntil(*item, Kind::kEndSwitch, nullptr, inDepth) ? std::move(item) : nullptr;
		case Kind::kCase:
			item->fValue = NumberOf(first);
			return ReadItemsUntil(*item, Kind::kEndCase, nullptr, inDepth) ? std::move(item) : nullptr;
		default:
			break;
		}
		return item;
	}

	bool fError = false;

private:
	static int32_t SiblingIndex(const Item* inParent, const std::string& inName)
	{
		if (!inParent)
			return -1;
		// With duplicate names the first one wins.
		for (size_t i = 0; i < inParent->fItems.size(); ++i)
			if (inParent->fItems[i]->fName == inName)
				return int32_t(i);
		return -1;
	}

	// The items up to the closing line: a switch holds cases only, nothing but a template
	// holds a template.
	bool ReadItemsUntil(Item& ioContainer, Kind inEnd, const Item* inNames, int inDepth)
	{
		// Limits the recursion with ReadItem, so deeply nested switches in a text fail as a syntax
		// error instead of using up the stack.
		if (inDepth >= kMaxSwapDepth)
			return false;
		std::vector<Token> tokens;
		while (NextLine(tokens)) {
			const Kind kind = KindOfWord(tokens[0].fText);
			if (kind == inEnd)
				return true;
			// The last test refuses both a case outside a switch and anything but a case directly
			// inside one.
			if (kind == Kind::kTemplateStart || kind == Kind::kEndTemplate || kind == Kind::kEndSwitch || kind == Kind::kEndCase || kind == Kind::kEndOfFile
				|| (ioContainer.fKind == Kind::kSwitch) != (kind == Kind::kCase))
				return false;
			std::unique_ptr<Item> item = ReadItem(tokens, inNames, inDepth + 1);
			if (!item)
				return false;
			ioContainer.fItems.push_back(std::move(item));
		}
		// The text ended, or a line was too long, before the closing line.
		return false;
	}

	std::string_view fText;
	const std::vector<std::unique_ptr<Item>>& fTemplates;
	size_t fAt = 0;
	int32_t fLine = 0;
};

// The state of one pass over one buffer. It is made anew for each Swap, so the shared templates
// are never written during a walk.
class Walk {
public:
	Walk(uint8_t* ioData, size_t inLength, bool inToNative)
		: fData(ioData)
		, fLength(inLength)
		, fToNative(inToNative)
	{}

	void ApplyItems(const Item& inContainer, int inDepth)
	{
		// Tables, cases and nested templates each add a level; stopping here makes RanPastEnd true
		// and so the swap fails.
		if (inDepth > kMaxSwapDepth) {
			fStopped = true;
			return;
		}
		for (const auto& item : inContainer.fItems) {
			ApplyItem(*item, inContainer, inDepth);
			if (fStopped)
				return;
		}
	}

	size_t GetPosition() const { return fPosition; }
	bool RanPastEnd() const { return fStopped || fPosition > fLength; }

private:
	// The index counts within the same container the reader looked it up in. An index of -1, or a
	// number not met yet, reads as 0: a table then repeats no times and a switch takes its case 0.
	int32_t LastOf(const Item& inContainer, int32_t inIndex) const
	{
		if (inIndex < 0 || size_t(inIndex) >= inContainer.fItems.size())
			return 0;
		const auto found = fLast.find(inContainer.fItems[size_t(inIndex)].get());
		return found == fLast.end() ? 0 : found->second;
	}

	// One number of inSize bytes at the position, its native value kept as the item's last.
	bool SwapNumber(const Item& inItem, size_t inSize)
	{
		// A number cut by the end is left as it is, but the position still moves over it. With 6
		// bytes and two LONGs, the first is swapped, the second stays, and the position ends at 8.
		if (fPosition + inSize > fLength) {
			fPosition += inSize;
			fStopped = true;
			return false;
		}
		uint8_t* at = fData + fPosition;
		uint8_t big[4], native[4];
		if (fToNative)
			std::memcpy(big, at, inSize);
		else
			std::memcpy(native, at, inSize);
		// Big-endian bytes to the machine's order, or back.
		for (size_t i = 0; i < inSize; ++i) {
			// On a little-endian machine byte 0 of a LONG goes to index 3, so 00 00 01 02 becomes
			// 02 01 00 00, which reads as 258. On a big-endian machine the bytes keep their
			// places.
			const size_t nativeIndex = std::endian::native == std::endian::little ? inSize - 1 - i : i;
			if (fToNative)
				native[nativeIndex] = big[i];
			else
				big[i] = native[nativeIndex];
		}
		std::memcpy(at, fToNative ? native : big, inSize);
		int32_t value = 0;
		if (inSize == 2) {
			// Going through int16_t keeps the sign: FFFF is kept as -1, which a table then takes
			// as no repetition.
			int16_t number = 0;
			std::memcpy(&number, native, 2);
			value = number;
		} else {
			std::memcpy(&value, native, 4);
		}
		// Later numbers of the same item overwrite this, so "WORD [3]" leaves the third as its
		// last.
		fLast[&inItem] = value;
		fPosition += inSize;
		return true;
	}

	// A repetition ends at the data's end, and when a pass covers no byte (the next ones would
	// not either).
	void Repeat(const Item& inTemplate, int64_t inTimes, int inDepth)
	{
		// The end check also bounds a huge count read from the data, and reaching the end exactly
		// is no error: ten records asked for and three present gives three passes.
		for (int64_t n = 0; n < inTimes && fPosition < fLength && !fStopped; ++n) {
			const size_t before = fPosition;
			ApplyItems(inTemplate, inDepth + 1);
			if (fPosition == before)
				break;
		}
	}

	void ApplyItem(const Item& inItem, const Item& inContainer, int inDepth)
	{
		// Negative counts pass over nothing.
		const size_t count = inItem.fValue > 0 ? size_t(inItem.fValue) : 0;
		switch (inItem.fKind) {
		case Kind::kChar:
		case Kind::kStrFix:
			fPosition += count;
			break;
		case Kind::kReal:
			fPosition += 10 * count;
			break;
		case Kind::kStrVar:
			// A length byte and that many bytes: a 5 moves the position by 6. The check keeps the
			// length byte from being read past the data.
			fPosition += 1 + (fPosition < fLength ? fData[fPosition] : 0);
			break;
		case Kind::kWord:
		case Kind::kLong:
			for (size_t n = 0; n < count && fPosition < fLength; ++n)
				if (!SwapNumber(inItem, inItem.fKind == Kind::kWord ? 2 : 4))
					return;
			break;
		case Kind::kTabFix:
			Repeat(*inItem.fSubTemplate, int64_t(count), inDepth);
			break;
		case Kind::kTabVar:
			Repeat(*inItem.fSubTemplate, std::max<int64_t>(LastOf(inContainer, inItem.fValue), 0), inDepth);
			break;
		case Kind::kTemplate:
		case Kind::kCase:
			ApplyItems(inItem, inDepth + 1);
			break;
		case Kind::kSwitch: {
			const int32_t selector = LastOf(inContainer, inItem.fValue);
			// The first case with the selector's value is applied; without a match the switch
			// covers no bytes.
			for (const auto& branch : inItem.fItems)
				if (branch->fValue == selector) {
					ApplyItems(*branch, inDepth + 1);
					break;
				}
			break;
		}
		// Padding is measured from the start of the data, not from its address: PADWORD moves 5 to
		// 6, PADLONG moves 5 to 8, and both leave 8 alone.
		case Kind::kPadWord:
			fPosition += fPosition & 1;
			break;
		case Kind::kPadLong:
			fPosition = (fPosition + 3) & ~size_t(3);
			break;
		default:
			break;
		}
	}

	uint8_t* fData;
	size_t fLength;
	bool fToNative;
	size_t fPosition = 0;
	bool fStopped = false;
	std::unordered_map<const Item*, int32_t> fLast;
};

std::mutex& SwapMgrMutex()
{
	static std::mutex sMutex;
	return sMutex;
}

// Touch the returned reference only with SwapMgrMutex held.
std::shared_ptr<const VSwapMgr>& ProcessSwapMgr()
{
	static std::shared_ptr<const VSwapMgr> sManager;
	return sManager;
}

thread_local bool tSwapError = false;

int32_t SwapWithProcessTemplates(int32_t inNumber, void* ioData, int32_t inFlag, int32_t* outCovered, size_t inLength, bool inToNative)
{
	if (outCovered)
		*outCovered = 0;
	// Returns before the error flag is cleared, so a skipped call leaves the previous outcome
	// readable.
	if (inFlag == -1)
		return 0;
	tSwapError = false;
	// Holding its own reference keeps this manager alive if another thread loads new templates
	// during the swap.
	const std::shared_ptr<const VSwapMgr> manager = GetSwapMgr();
	const int32_t result = manager ? manager->Swap(inNumber, ioData, inLength, inToNative, outCovered) : kSwapPastEnd;
	tSwapError = result != 0;
	return result;
}

} // namespace

int32_t VSwapMgr::LoadTemplates(std::string_view inText, int32_t* outLine)
{
	TemplateReader reader(inText, fTemplates);
	std::vector<Token> tokens;
	auto fail = [&]() {
		if (outLine)
			*outLine = reader.GetLine();
		return kSwapSyntaxError;
	};
	while (reader.NextLine(tokens)) {
		// The first word is enough to end the reading, and whatever follows that line is not
		// looked at.
		if (KindOfWord(tokens[0].fText) == Kind::kEndOfFile)
			break;
		if (KindOfWord(tokens[0].fText) != Kind::kTemplateStart)
			return fail();
		std::unique_ptr<Item> item = reader.ReadItem(tokens, nullptr, 0);
		// The number is checked after the whole template is read, so the line reported for a bad
		// number is that of the closing ".". The limit also bounds the resize below.
		if (!item || item->fValue < 0 || item->fValue > kMaxTemplateNumber)
			return fail();
		const size_t number = size_t(item->fValue);
		if (fTemplates.size() <= number)
			fTemplates.resize(number + 1);
		// A template defined again replaces the earlier one, which the tables read before
		// still apply.
		if (fTemplates[number])
			fReplaced.push_back(std::move(fTemplates[number]));
		fTemplates[number] = std::move(item);
	}
	// A line too long ends the loop just as the end of the text does; only fError tells them
	// apart.
	return reader.fError ? fail() : 0;
}

const VSwapMgr::Item* VSwapMgr::GetTemplate(int32_t inNumber) const
{
	return inNumber >= 0 && size_t(inNumber) < fTemplates.size() ? fTemplates[size_t(inNumber)].get() : nullptr;
}

int32_t VSwapMgr::Swap(int32_t inNumber, void* ioData, size_t inLength, bool inToNative, int32_t* outCovered) const
{
	const Item* layout = GetTemplate(inNumber);
	// Null data is accepted with a length of 0, where the walk reads no byte.
	if (!layout || (!ioData && inLength > 0)) {
		if (outCovered)
			*outCovered = 0;
		return kSwapPastEnd;
	}
	Walk walk(static_cast<uint8_t*>(ioData), inLength, inToNative);
	walk.ApplyItems(*layout, 0);
	if (outCovered)
		*outCovered = int32_t(std::min<size_t>(walk.GetPosition(), INT32_MAX));
	return walk.RanPastEnd() ? kSwapPastEnd : 0;
}

VError LoadByteSwapTemplates()
{
	VProcess* process = VProcess::Get();
	VRefPtr<VFile> file(process ? process->RetainFile(MakeOsType("RSRC"), VString("ByteSwap.TXT"), MakeOsType("QzEX")) : nullptr, false);
	VMemoryBuffer<> content;
	if (!file || !file->Exists() || file->GetContent(content) != VE_OK)
		return VError(uint32_t(kSwapFileNotFound));
	const std::string_view text(static_cast<const char*>(content.GetDataPtr()), size_t(content.GetDataSize()));
	const int32_t result = LoadByteSwapTemplatesFromText(text);
	return result == 0 ? VE_OK : VError(uint32_t(result));
}

int32_t LoadByteSwapTemplatesFromText(std::string_view inText)
{
	// Reading into a new manager, outside the lock, means that a text with an error leaves the
	// process's current templates in place.
	auto manager = std::make_shared<VSwapMgr>();
	if (const int32_t result = manager->LoadTemplates(inText); result != 0)
		return result;
	std::lock_guard<std::mutex> guard(SwapMgrMutex());
	ProcessSwapMgr() = std::move(manager);
	return 0;
}

std::shared_ptr<const VSwapMgr> GetSwapMgr()
{
	std::lock_guard<std::mutex> guard(SwapMgrMutex());
	return ProcessSwapMgr();
}

bool GetSwapError() { return tSwapError; }

void SetSwapError(bool inError) { tSwapError = inError; }

int32_t SwapDataByTemplate(int32_t inNumber, void* ioData, int32_t inFlag, int32_t* outCovered, size_t inLength)
{
	return SwapWithProcessTemplates(inNumber, ioData, inFlag, outCovered, inLength, true);
}

int32_t SwapDataByTemplateToBigEndian(int32_t inNumber, void* ioData, int32_t inFlag, int32_t* outCovered, size_t inLength)
{
	return SwapWithProcessTemplates(inNumber, ioData, inFlag, outCovered, inLength, false);
}

// The flag is passed as 0 because -1 would skip the swap.
bool SwapByTemplateInDirection(int32_t inNumber, bool inToNative, size_t inLength, void* ioData)
{
	(void)SwapWithProcessTemplates(inNumber, ioData, 0, nullptr, inLength, inToNative);
	return true;
}

// Calls Swap on the manager directly, so the thread's error flag is neither cleared nor set here.
bool SwapFormListHeader(bool inToNative, void* ioData, size_t inSize)
{
	constexpr int32_t kFormListHeaderTemplate = 135;
	constexpr size_t kFormListHeaderBytes = 12;
	if (!ioData || inSize < kFormListHeaderBytes)
		return false;
	std::shared_ptr<const VSwapMgr> templates = GetSwapMgr();
	if (!templates || !templates->GetTemplate(kFormListHeaderTemplate)) {
		// Template 135 as "ByteSwap.TXT" defines it.
		static const std::shared_ptr<const VSwapMgr> sBuiltIn = [] {
			// Built once, on first need. One LONG and then two more make 4 + 8 = 12 bytes, the
			// length passed to Swap below.
			auto manager = std::make_shared<VSwapMgr>();
			(void)manager->LoadTemplates("FormListHeader 135\nLONG Count\nLONG [2]\n.\n");
			return manager;
		}();
		templates = sBuiltIn;
	}
	(void)templates->Swap(kFormListHeaderTemplate, ioData, kFormListHeaderBytes, inToNative, nullptr);
	return true;
}

// Reverses the bytes on any machine, unlike the templates, which follow the machine's order; a
// second call restores the value.
void SwapLongValue(uint32_t* ioValue)
{
	if (ioValue)
		*ioValue = __builtin_bswap32(*ioValue);
}
