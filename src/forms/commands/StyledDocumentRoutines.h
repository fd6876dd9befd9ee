#pragma once

// The styled text commands' routines for styled documents, which the document area installs
// when it loads. A command hands its parameters to the routine first: the routine takes the
// call when the target is a styled document (the area of the running form that the leading
// form-object reference names, else a document object as parameter 1), with ioOk the
// command's success, and declines it otherwise (then the command acts on its text object).
// In quiet mode a failure clears ioOk and raises nothing.

#include "runtime/ServiceSlot.h"

#include "platform/scribe/VSpanTextRef.h"

#include <cstdint>

struct CommandCallBlock;

class IStyledDocumentRoutines {
public:
	// text, start, end: the range replaced by the plain text.
	virtual bool SetDocumentPlainText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// span text, start, end: the range replaced by the styled text.
	virtual bool SetDocumentStyledText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;

	// value option: the plain text of the whole document.
	virtual bool GetDocumentPlainText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// start, end: the span text of the range's first paragraph.
	virtual bool GetDocumentStyledText(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;

	// start, end, pairs of selector and value: the style attributes applied to the range.
	virtual bool SetDocumentTextAttributes(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// start, end, pairs of selector and variable: the attributes uniform over the range.
	virtual bool GetDocumentTextAttributes(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;

	// expression, start, end: an expression reference in place of the range.
	virtual bool InsertDocumentExpression(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// label, URL, start, end: a link in place of the range.
	virtual bool InsertDocumentLink(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// start, end: the range's expressions evaluated.
	virtual bool ComputeDocumentExpressions(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// start, end, more: the range's expressions replaced by their values.
	virtual bool FreezeDocumentExpressions(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;

	// start, end, start and end variables: the kind and bounds of the reference at the range.
	virtual bool GetDocumentReferenceAt(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// start, end: the source of the range's first expression.
	virtual bool GetDocumentExpression(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// two variables, start, end: the shown text and the address of the range's first link.
	virtual bool GetDocumentExpressionValue(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;

	// pairs of option and variable: the area view's reference display (option 1, sources).
	virtual bool GetDocumentTextOptions(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;
	// pairs of option and value: the area view's reference display set.
	virtual bool SetDocumentTextOptions(CommandCallBlock& ioBlock, bool inQuiet, bool& ioOk) = 0;

protected:
	~IStyledDocumentRoutines() = default;
};

// Without the document area: every call declined.
class VNoStyledDocumentRoutines : public IStyledDocumentRoutines {
public:
	bool SetDocumentPlainText(CommandCallBlock&, bool, bool&) override { return false; }
	bool SetDocumentStyledText(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentPlainText(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentStyledText(CommandCallBlock&, bool, bool&) override { return false; }
	bool SetDocumentTextAttributes(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentTextAttributes(CommandCallBlock&, bool, bool&) override { return false; }
	bool InsertDocumentExpression(CommandCallBlock&, bool, bool&) override { return false; }
	bool InsertDocumentLink(CommandCallBlock&, bool, bool&) override { return false; }
	bool ComputeDocumentExpressions(CommandCallBlock&, bool, bool&) override { return false; }
	bool FreezeDocumentExpressions(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentReferenceAt(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentExpression(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentExpressionValue(CommandCallBlock&, bool, bool&) override { return false; }
	bool GetDocumentTextOptions(CommandCallBlock&, bool, bool&) override { return false; }
	bool SetDocumentTextOptions(CommandCallBlock&, bool, bool&) override { return false; }
};

VServiceSlot<IStyledDocumentRoutines>& StyledDocumentRoutinesSlot();

// The content type 1286 answers for a reference kind: 0 none, 1 a URL, 2 an expression, 4 a
// picture or another kind, 5 a user's; kContentTypeMixed when the reference does not cover
// the whole range.
int32_t ReferenceKindToContentType(ulmo::eSpanTextRef inKind);
constexpr int32_t kContentTypeMixed = 3;
