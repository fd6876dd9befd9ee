#pragma once

// The tokenized code of one method: one token buffer per statement, in order. A statement
// is one source line, or lines joined by a trailing backslash; a comment line, an SQL text
// line and an empty line each have their own buffer. Stored as a tokens stream:
// "EVSROI", the version (13 UTF-8, 12 Mac character set), minus the buffer count, then each
// buffer as an int16 length and its bytes. The database keeps and stores the tokens; the
// rendering as text and the tokenizing, which need the parser, are the language's
// (language/tokens/VQzTokens.cpp and VQzTokens_stream.cpp).

#include "values/tokens/TokenFormat.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VRefCountable.h"
#include "runtime/errors/LanguageErrors.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CPseudoResContainer;
class ILanguageCatalog;
class ICodeDatabase;

using VTokensStreamBuffer = ulmo::VMemoryBuffer<>;

// Result codes.
constexpr int32_t kTokensMalformed = -1;
constexpr int32_t kTokensRefused = -3; // a statement too long to be stored

constexpr int32_t kTokensStreamHeaderSize = 10;

class VQzTokens : public ulmo::IRefCountable {
public:
	// Takes over the list of buffers.
	VQzTokens(std::vector<MemHandle>&& inBuffers, int16_t inVersion);
	~VQzTokens() override;
	VQzTokens(const VQzTokens&) = delete;
	VQzTokens& operator=(const VQzTokens&) = delete;

	int32_t GetCount() const { return int32_t(fBuffers.size()); }
	// 1-based; null outside 1..count.
	MemHandle GetBuffer(int32_t inIndex) const;
	// The GetCount() buffers in order, valid until the code changes.
	const MemHandle* GetBuffers() const { return fBuffers.data(); }
	int16_t GetVersion() const { return fVersion; }

	bool AppendBuffer(MemHandle inBuffer);
	bool ReplaceBuffer(int32_t inIndex, MemHandle inBuffer);
	bool RemoveBuffer(int32_t inIndex);

	void GetText(int16_t inDefaultTable, ulmo::VString& outText) const;
	void GetLines(int16_t inDefaultTable, std::vector<ulmo::VString>& outLines, std::vector<int32_t>* outBufferNumbers) const;
	void GetLinesOfBuffers(int16_t inDefaultTable, std::vector<ulmo::VString>& outLines) const;

	// The tokens stream: version 13 with the UTF-8 flag, else 12 from converted copies
	// (outLossy tells that a character had no Mac equivalent); swapped to big-endian on
	// request. False, and the buffer emptied, when any part could not be written.
	bool WriteToBuffer(VTokensStreamBuffer& outBuffer, bool inUTF8, bool inSwap, bool* outLossy = nullptr) const;

	VQzTokens* Retokenize(int16_t inDefaultTable) const;

	// Writes the tokens as the method code resource "CCQz" of the id (a version 13 stream,
	// this machine's byte order): 0, -1 when the stream cannot be made, or the container's
	// error.
	int16_t StoreAsMethodResource(CPseudoResContainer* inContainer, int32_t inMethodID) const;

	// What the interpreter compiled the code into, kept with it and shared by every run;
	// dropped whenever a buffer changes. Read without a lock on every run: a form replaced
	// stays allocated until the tokens go, so a run holding the tokens keeps a valid form.
	const void* GetCompiledForm() const { return fCompiledNow.load(std::memory_order_acquire); }
	void SetCompiledForm(std::shared_ptr<const void> inForm) const;

private:
	void Render(int32_t inIndex, int16_t inDefaultTable, bool inContinuations, ulmo::VString& outText) const;

	std::vector<MemHandle> fBuffers;
	int16_t fVersion;
	mutable std::atomic<const void*> fCompiledNow{ nullptr };
	mutable std::mutex fCompiledMutex; // for the forms' list
	mutable std::vector<std::shared_ptr<const void>> fCompiledForms; // the current one last
};

VQzTokens* NewEmptyTokens();
// Null on failure; outResult (optional) 0, -3 refused (a statement too long), -108 memory.
VQzTokens* TokenizeText(const ulmo::VString& inText, int16_t inDefaultTable, int32_t* outResult = nullptr);
VQzTokens* TokenizeTextInContext(const ICodeDatabase* inDatabase, const ILanguageCatalog* inCatalog, uBYTE inParserOption,
	int16_t inDefaultTable, const ulmo::VString& inText, int32_t* outResult = nullptr);
VQzTokens* TokenizeLines(int16_t inDefaultTable, const std::vector<ulmo::VString>& inLines, int32_t* outResult = nullptr);
// Null for a malformed stream (-1), memory shortage (-108) or a stream without buffers.
VQzTokens* MakeTokensFromStream(const void* inBytes, int32_t inSize, int32_t* outResult = nullptr);

// Fills outBuffers with the statements of the text; 0 or a result code.
int32_t TokenizeMethodText(const ICodeDatabase* inDatabase, const ILanguageCatalog* inCatalog, uBYTE inParserOption,
	int16_t inDefaultTable, const ulmo::VString& inText, std::vector<MemHandle>& outBuffers);

int16_t GetTokensStreamVersion(const uBYTE* inFirst8Bytes);
bool IsCurrentTokensStream(const void* inBytes, int32_t inSize);
void MakeTokensStreamHeader(uBYTE* outHeader, int16_t inVersion);
// Reads every buffer of a stream (each exactly as long as its record); on failure nothing
// is kept. outHeader gets the stream's first 8 bytes.
int32_t ReadTokensStream(const void* inBytes, int32_t inSize, std::vector<MemHandle>& outBuffers, uBYTE* outHeader);

// Byte order of a tokens stream in place: direction 1 from big-endian to native before
// reading, 0 from native to big-endian for writing. False (the stream partly swapped) when
// it is malformed.
bool SwapTokensStream(int inDirection, int32_t inSize, void* ioBytes);
// The same for one formula buffer (header and tokens) of inSize bytes.
bool SwapFormulaBuffer(int inDirection, int32_t inSize, void* ioBytes);

// The SQL layer's test that an accumulated text forms a complete statement.
bool IsCompleteSqlStatement(const ulmo::VString& inText);

// Renders a stored big-endian code resource, buffer by buffer, joined with CR.
bool RenderCodeResourceAsText(const void* inBytes, int32_t inSize, int16_t inDefaultTable, ulmo::VString& outText);
