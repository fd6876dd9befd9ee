#pragma once

// Renders one token buffer back into source text: names looked up again by number,
// literals formatted, operators and keywords spelled out. Text literals are quoted with
// the escapes the lexer reads back, so text -> tokens -> text -> tokens gives the same tokens.

#include "values/tokens/TokenFormat.h"

class ILanguageCatalog;
class ICodeDatabase;

// Renderer flags.
constexpr uBYTE kRenderCommentWritten = 2;
constexpr uBYTE kRenderShowReferences = 4;
constexpr uBYTE kRenderVirtualStructure = 8;
constexpr uBYTE kRenderContinuations = 16;

class CTokens2Text {
public:
	// Null catalogue or database: the program's catalogue and the host database.
	CTokens2Text(MemHandle inBuffer, int16_t inDefaultTable, bool inShowReferences, bool inLineContinuations,
		const ILanguageCatalog* inCatalog = nullptr, const ICodeDatabase* inDatabase = nullptr);

	void SetUseVirtualStructure(bool inOn);
	void SetIndentation(const ulmo::VString& inPrefix) { fIndentation = inPrefix; }
	void GetText(ulmo::VString& outText);
	void Render();
	bool OpensBlock() const;
	int32_t GetIndentChange(bool inForLineItself) const;
	// -1 when the buffer held a malformed token (the text then stops there).
	int16_t GetError() const { return fError; }

private:
	ulmo::VString fText;
	ulmo::VString fIndentation;
	MemHandle fBuffer;
	int16_t fDefaultTable;
	uBYTE fFlags = 0;
	bool fRendered = false;
	uBYTE fFirstKind = TokenEnd;
	int16_t fError = 0;
	const ILanguageCatalog* fCatalog;
	const ICodeDatabase* fDatabase;
};

void AppendTokenAsText(int16_t inDefaultTable, const TokenRecord& inToken, ulmo::VString& ioText, uBYTE inFlags,
	const TokenRecord* inPrevious, const ILanguageCatalog* inCatalog = nullptr, const ICodeDatabase* inDatabase = nullptr);
void FormatLiteralText(const TokenRecord& inToken, ulmo::VString& outText, const ILanguageCatalog* inCatalog = nullptr);
void QuoteTextLiteral(const uBYTE* inPascalUTF8, ulmo::VString& outText);
// Style class of a token for the editor (0 to 16).
int32_t GetTokenStyle(const TokenRecord& inToken, const TokenRecord* inNext, const TokenRecord* inPrevious, const ICodeDatabase* inDatabase = nullptr);
