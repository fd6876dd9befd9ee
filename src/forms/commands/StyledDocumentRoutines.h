#pragma once

// The styled text commands' routines for styled documents, which the document area installs
// when it loads. A command hands its parameters to the routine first: the routine takes the
// call when the target is a styled document (the area of the running form that the leading
// form-object reference names, else a document object as parameter 1), with ioOk the
// command's success, and declines it otherwise (then the command acts on its text object).
// In quiet mode a failure clears ioOk and raises nothing.

#include "runtime/ServiceSlot.h"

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
};

VServiceSlot<IStyledDocumentRoutines>& StyledDocumentRoutinesSlot();
