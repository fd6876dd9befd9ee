#pragma once

// Turns one text of source code (a method statement, a formula) into tokens: the lexer cuts
// it, ClassifyWord decides what each word names, and every token goes both to the formula
// builder and to the token array, where it keeps the span of echoed text it came from.
// CSQLParser reads the lines of an SQL block.

#include "language/parser/CLex.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include <memory>
#include <vector>

class ILanguageCatalog;
class ICodeDatabase;

// Decides which commands and methods a formula may call; none means all.
class ACommandEnabler {
public:
	virtual ~ACommandEnabler() = default;
	virtual bool IsCommandEnabled(int32_t inCommand) const = 0;
	virtual bool IsMethodNameEnabled(const ulmo::VString& inName) const = 0;
};

// Error codes of a parse.
constexpr int32_t kParseBadBracket = 2;
constexpr int32_t kParseUnknownLongWord = 3;
// The statement's tokens would pass 32,767 bytes; no buffer can be made from them.
constexpr int32_t kParseTooLong = 4;

struct CToken {
	int32_t fStart = 0;
	int32_t fEnd = 0;
	int32_t fTrimmedEnd = 0;
	TokenRecord fToken;
};

class CTokenArray {
public:
	int32_t GetCount() const { return int32_t(fTokens.size()); }
	CToken* Get(int32_t inIndex) { return inIndex >= 0 && inIndex < GetCount() ? &fTokens[size_t(inIndex)] : nullptr; }
	const CToken* Get(int32_t inIndex) const { return inIndex >= 0 && inIndex < GetCount() ? &fTokens[size_t(inIndex)] : nullptr; }
	void Add(const CToken& inToken) { fTokens.push_back(inToken); }
	void Reset() { fTokens.clear(); }

private:
	std::vector<CToken> fTokens;
};

class CParser {
public:
	// inDotSyntaxOption: 0 the database's default, 1 on, 2 off. Null catalogue or database:
	// the program's catalogue and the host database.
	CParser(bool inAcceptEveryMethod, const ICodeDatabase* inDatabase, bool inUseVirtualStructure,
		const ILanguageCatalog* inCatalog = nullptr, int inDotSyntaxOption = 0);
	virtual ~CParser();
	CParser(const CParser&) = delete;
	CParser& operator=(const CParser&) = delete;

	virtual void SetExplicitTableNumbers(bool inOn) { fExplicitTableNumbers = inOn; }
	virtual void SetUseVirtualStructure(bool inOn) { fUseVirtualStructure = inOn; }
	void SetFlaggedMethodsOnly(bool inOn) { fFlaggedMethodsOnly = inOn; }

	// Parses the text; the default table is the table number bare field names belong to
	// (0 for none). Returns the error code.
	virtual int32_t Parse(int16_t inDefaultTable, const ulmo::VString& inText, bool inUnused = false, const ACommandEnabler* inFilter = nullptr);
	int32_t ParseString(int16_t inDefaultTable, const ulmo::VString& inText) { return Parse(inDefaultTable, inText); }

	// Render flag clear: the echoed text; set: the tokens rendered back.
	virtual void RenderTokens(ulmo::VString& outText, bool inRender, bool inShowReferences = false) const;

	int32_t GetTokenCount() const { return fTokens.GetCount(); }
	const CToken* GetToken(int32_t inIndex) const { return fTokens.Get(inIndex); }
	const CTokenArray& GetTokenArray() const { return fTokens; }
	int32_t FindTokenBefore(int32_t inPosition, bool inInclusive) const;
	uBYTE GetFirstTokenKind() const;
	bool OpensBlock() const;
	int32_t GetIndentChange(bool inForLineItself) const;
	bool IsSingleWord(const ulmo::VString& inText);
	void GetSwappedAssignmentText(ulmo::VString& ioText) const;
	// Sets the continuation flag on the listed tokens, rebuilds the formula and returns how
	// many indexes repeat the one before.
	int32_t MarkLineBreaks(const std::vector<int32_t>& inIndexes);

	const VQzFormulaBuilder& GetBuilder() const { return fBuilder; }
	MemHandle MakeFormulaHandle() const { return fBuilder.MakeFormulaHandle(); }
	const ulmo::VString& GetEchoedText() const { return fEchoed; }
	int32_t GetErrorCode() const { return fError; }
	const ILanguageCatalog* GetCatalog() const { return fCatalog; }
	const ICodeDatabase* GetDatabase() const { return fDatabase; }
	int16_t GetDefaultTable() const { return fDefaultTable; }

	// The names of the SQL block commands, found at the start of a word.
	bool MatchSqlWord(const ulmo::VString& inWord, uBYTE& outKind, int32_t* outLength = nullptr) const;

protected:
	void Reset(int16_t inDefaultTable, const ulmo::VString& inText, const ACommandEnabler* inFilter);
	void DispatchNext();

	// Emitting.
	void EmitToken(TokenRecord& ioToken);
	void EmitPunctuation(uBYTE inKind);
	void EmitOperator(uBYTE inCode);
	void EmitTextTokens(uBYTE inKind, const ulmo::VString& inText, bool inContinued);
	void EmitPascalToken(uBYTE inKind, const ulmo::VString& inText, int32_t inMaxBytes);
	void EchoChar(UniChar inChar);

	// Scanners.
	int32_t CombineOperator(UniChar inChar);
	void ScanWord(UniChar inFirst);
	void ScanStringLiteral();
	void ScanDateLiteral();
	void ScanTimeLiteral();
	void ScanRestOfLine(uBYTE inKind);
	void ScanMemberName();
	void ScanQuotedReference();
	bool PeekIdentifier(UniChar inFirst);
	bool IsNumberText(const ulmo::VString& inText, bool inAllowHex) const;

	// Words.
	void ClassifyWord(const ulmo::VString& inWord);
	bool ParseReferenceSuffix(const ulmo::VString& inWord);
	// The word names nothing known and "(" follows it: a call of a method by name.
	bool IsCallOfUnknownMethod(const ulmo::VString& inWord) const;
	void ParseFieldReference(const ulmo::VString& inWord);
	void ParseSubtablePath(const ulmo::VString& inWord);
	bool ResolveFieldDesignation(const ulmo::VString& inText, int16_t& outTable, int16_t& outField) const;
	UniChar GetDecimalSeparator() const;

	const ACommandEnabler* fFilter = nullptr;
	ulmo::VString fSource;
	ulmo::VString fEchoed;
	int16_t fDefaultTable = 0;
	VQzFormulaBuilder fBuilder;
	std::unique_ptr<CLex> fLex;
	int32_t fError = 0;
	CTokenArray fTokens;
	int32_t fTokenStart = 0;
	const ILanguageCatalog* fCatalog;
	const ICodeDatabase* fDatabase;
	int fDotSyntaxOption;
	bool fAcceptEveryMethod;
	bool fUseVirtualStructure;
	bool fExplicitTableNumbers = false;
	bool fFlaggedMethodsOnly = false;
};

class CSQLParser : public CParser {
public:
	CSQLParser(bool inAcceptEveryMethod, const ICodeDatabase* inDatabase, const ILanguageCatalog* inCatalog = nullptr);
	int32_t Parse(int16_t inDefaultTable, const ulmo::VString& inText, bool inUnused = false, const ACommandEnabler* inFilter = nullptr) override;
};

bool IsSingleWordText(const ulmo::VString& inText);
// Block structure by the kind of a line's first token.
bool OpensBlockOfKind(uBYTE inKind);
int32_t GetIndentChangeOfKind(uBYTE inKind, bool inForLineItself);
// Combined operator codes, above every UTF-16 unit so that no character reads as one.
constexpr int32_t kCombined = 0x10000;
