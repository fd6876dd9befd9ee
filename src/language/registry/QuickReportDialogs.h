#pragma once

// The quick report dialogs the report commands run, which the forms area shows. Until it
// installs itself no dialog runs and none is accepted.

#include "runtime/ServiceSlot.h"

#include "platform/base/VString.h"

#include <array>
#include <cstdint>
#include <vector>

class VDBLanguageContext;
class VQRController;

class IQuickReportDialogs {
public:
	// The break spacing dialog over a subtotal row's spacing, which an accept replaces.
	// Whether it was accepted.
	virtual bool RunBreakSpacingDialog(int16_t& ioValue) = 0;
	// The cell border dialog over the controller's selected cells.
	virtual bool RunCellBorderDialog(VQRController& ioController) = 0;
	// The page header and footer dialog over the controller's document.
	virtual bool RunHeaderFooterDialog(VQRController& ioController) = 0;
	// The automatic format dialog over the controller's report.
	virtual bool RunAutoFormatDialog(VQRController& ioController) = 0;
	// The report editor for the table, started from the document's bytes (empty: a new
	// report) and its path, with the four options and, when both are given, the two texts.
	// The caller's context (null: none) shares its reports with the editor's. The document
	// and the path the editor handed back replace the given ones (a document the editor made
	// none of stays as given); outFile is the document file it handed out (empty: none).
	// Whether the editor was accepted.
	virtual bool RunReportEditor(VDBLanguageContext* inCaller, int16_t inTable, const std::array<int32_t, 4>& inOptions, const ulmo::VString* inText1, const ulmo::VString* inText2, std::vector<char>& ioDocument, ulmo::VString& ioPath, ulmo::VString& outFile) = 0;

protected:
	~IQuickReportDialogs() = default;
};

class VNoQuickReportDialogs : public IQuickReportDialogs {
public:
	bool RunBreakSpacingDialog(int16_t&) override { return false; }
	bool RunCellBorderDialog(VQRController&) override { return false; }
	bool RunHeaderFooterDialog(VQRController&) override { return false; }
	bool RunAutoFormatDialog(VQRController&) override { return false; }
	bool RunReportEditor(VDBLanguageContext*, int16_t, const std::array<int32_t, 4>&, const ulmo::VString*, const ulmo::VString*, std::vector<char>&, ulmo::VString&, ulmo::VString& outFile) override
	{
		outFile = ulmo::VString();
		return false;
	}
};

ulmo::VServiceSlot<IQuickReportDialogs>& QuickReportDialogsSlot();
