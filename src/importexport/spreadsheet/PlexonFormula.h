#pragma once

// Formula token blocks of the older spreadsheet documents: a header of two 16-bit counts (T
// units of tokens, R units of tree), the tokens ended by code 0, then the tree in postfix
// order. Rendered here in the old formula syntax and translated into the spreadsheet area's
// formulas. Every walk stops at the end of its area and never reads past the block.

#include "importexport/spreadsheet/PlexonConverter.h"

#include <memory>
#include <vector>

namespace ulmo {

// Token codes named by the rules.
enum : uWORD {
	kTokEnd = 0,
	kTokText = 771,
	kTokReal = 772,
	kTokDate = 773,
	kTokTime = 774,
	kTokNameFirst = 1024,
	kTokVariable = 1026,
	kTokField = 1028,
	kTokReference = 1031,
	kTokRange = 1032,
	kTokNamedName = 1033,
	kTokNamedReference = 1034,
	kTokNamedRange = 1035,
	kTokName36 = 1036,
	kTokFunctionFirst = 1280,
	kTokIf = 1280,
	kTokString = 1287,
	kTokSubString = 1288,
	kTokAddToDate = 1291,
	kTokFunctionLast = 1330,
	kTokCommandFirst = 1536,
	kTokCommandLast = 8191,
};

// A cell reference of a token: values and kind bytes.
struct PlexonReference {
	sLONG fColumn = 0;
	sLONG fRow = 0;
	sBYTE fColumnKind = 0;
	sBYTE fRowKind = 0;
};

// Read-only view of a block in machine order; reads outside it give false.
class PlexonTokenView {
public:
	PlexonTokenView(const void* inData, VSize inSize);
	// The block is at least the header, of even size, with both areas inside it.
	bool IsWellFormed() const { return fWellFormed; }
	uWORD TokenUnits() const { return fTokenUnits; }
	uWORD TreeUnits() const { return fTreeUnits; }
	// Unit inIndex of the token area (0 is its first unit).
	bool Unit(VSize inIndex, uWORD& outUnit) const;
	bool TreeEntry(VSize inIndex, sWORD& outEntry) const;
	bool Long(VSize inIndex, sLONG& outValue) const;
	bool Long8(VSize inIndex, sLONG8& outValue) const;
	bool Real(VSize inIndex, ulmo::Real& outValue) const;
	bool Reference(VSize inIndex, PlexonReference& outReference) const;
	// A name operand at inIndex: the text, and the index after its terminating unit.
	bool Name(VSize inIndex, VString& outName, VSize& outNext) const;

private:
	const uBYTE* fData;
	VSize fSize;
	uWORD fTokenUnits = 0;
	uWORD fTreeUnits = 0;
	bool fWellFormed = false;
};

// Swaps a block written in the other byte order into machine order, in place.
void SwapFormulaBlock(PlexonTokenBuffer& ioTokens);
void SwapFormulaBlock(uBYTE* ioData, VSize inSize);
// Empties outText and writes the old-syntax text (nothing for a malformed block).
void RenderOldFormula(const PlexonTokenBuffer& inTokens, VString& outText, sLONG inColumn, sLONG inRow);
void RenderOldFormula(const void* inData, VSize inSize, VString& outText, sLONG inColumn, sLONG inRow);
void AppendCellReference(VString& ioText, const PlexonReference& inReference, sLONG inColumn, sLONG inRow);
void AppendColumnPart(VString& ioText, const PlexonReference& inReference, sLONG inBase);
void AppendRowPart(VString& ioText, const PlexonReference& inReference, sLONG inBase);
void AppendOldFunctionName(uWORD inCode, VString& ioText);
// Column letters, 1-based (1 is A, 27 AA); nothing for 0 or less.
void AppendColumnLetters(VString& ioText, sLONG8 inColumn);
sLONG ColumnNumberFromLetters(const UniChar* inLetters, VIndex inCount);
// A field's table and field names (those of the current virtual structure with
// inShownNames), empty when there is no such table or field.
void GetPlexonFieldNames(sWORD inTable, sWORD inField, bool inShownNames, VString& outTable, VString& outField);
// The field's language type, -1 when there is no such field.
sLONG GetPlexonFieldType(sWORD inTable, sWORD inField);
// The date of a count of seconds after 1 January of year 0.
void PlexonDateOfSeconds(sLONG8 inSeconds, sLONG8& outYear, sLONG& outMonth, sLONG& outDay);

class VPlexonASTData {
public:
	uWORD fCode = 0;
	VString fText;
	ulmo::Real fReal = 0;
	sLONG8 fSeconds = 0;
	sWORD fTable = 0;
	sWORD fField = 0;
	sLONG fReferencedColumn = 0;
	sLONG fReferencedRow = 0;
};

class VPlexonASTNode {
public:
	VPlexonASTNode* fParent = nullptr;
	VPlexonASTData fData;
	std::vector<std::unique_ptr<VPlexonASTNode>> fChildren;
	sLONG fDepth = 1;

	// Child k, null when the node has fewer children.
	const VPlexonASTNode* Child(size_t inIndex) const { return inIndex < fChildren.size() ? fChildren[inIndex].get() : nullptr; }
};

class VPlexonASTBuilder {
public:
	// Builds the tree of a block in machine order; GetRoot is null when the block does not
	// make a tree (an offset, marker or branch outside the areas, branches nested too deep).
	VPlexonASTBuilder(const void* inData, VSize inSize, const VJSONObject* inCell, sLONG inRow, sLONG inColumn);

	const VPlexonASTNode* GetRoot() const { return fRoot.get(); }
	const VJSONObject* GetCell() const { return fCell; }
	bool IsCellText() const { return fCellIsText; }

private:
	std::unique_ptr<VPlexonASTNode> BuildRange(VSize inFirst, VSize inCount, sLONG inDepth);
	std::unique_ptr<VPlexonASTNode> MakeNode(sWORD inOffset);

	PlexonTokenView fView;
	const VJSONObject* fCell;
	sLONG fRow;
	sLONG fColumn;
	bool fCellIsText;
	bool fFailed = false;
	std::unique_ptr<VPlexonASTNode> fRoot;
};

sLONG GetOperatorPrecedence(uWORD inCode);
bool IsTextSubtraction(const VPlexonASTBuilder& inBuilder, const VPlexonASTNode& inNode);
// Appends a node's text; with no node, "=" and the root's. outType, when given, receives the
// operand type of an arithmetic result (0 expression, 1 number, 2 date, 3 time, 4 text).
void EmitFormula(const VPlexonASTBuilder& inBuilder, VString& ioText, const VPlexonASTNode* inNode, const PlexonCellMap& inCells, sLONG* outType);
void EmitInfixOperator(const VPlexonASTBuilder& inBuilder, VString& ioText, const char* inOperator, const VPlexonASTNode& inNode, const PlexonCellMap& inCells);
// Writes "formulaPro" on the cell when its block makes a tree.
void TranslateCellFormula(VJSONObject& ioCell, sLONG inColumn, sLONG inRow, const PlexonTokenBuffer& inTokens, const PlexonCellMap& inCells);

} // namespace ulmo
