/*
 * Drives one run of a data tool from opening its XML log to closing it, and turns what the engine
 * reports into log elements and progress calls. Run opens the log, makes the feedback object,
 * gives it to the engine with the two paths, and calls DoOperation once the data is open. The
 * feedback object writes back through its owner, so the two share the log, the phase, the current
 * title and the stop state. A non-zero answer from the progress method sets the stop flag, which
 * the engine learns at its next Progress call. Steps must be opened and ended in pairs, because
 * fDepth counts the open ones.
 */
#include "database/maintenance/GenericDataTools.h"

#include "database/opening/MaintenanceLogNames.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/VLanguageParameterList.h"
#include "values/_qzMethodRunner.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VSaxWriter.h"

#include <cstdarg>
#include <filesystem>

using namespace ulmo;

namespace {

// Indexed directly by the character code, so the order is fixed: code 9 gives "TAB" and code 31
// gives "US".
constexpr const char* kControlNames[32] = { "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF", "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US" };

// The list of the run's step titles and summaries.
constexpr sLONG kStepTitles = 8009;
constexpr sLONG kOpeningTitle = 12;
constexpr sLONG kUnlistedErrorsTitle = 1;
constexpr sLONG kUnlistedWarningsTitle = 13;
// Objects named by an entry (a table, a method) are of this phase.
constexpr sLONG kNamedObjectPhase = 32;
constexpr sLONG kInterrupted = -128;

// The project method of the host database, called through the method runner.
class VLanguageProgressMethod : public IDataToolsProgressMethod {
public:
	explicit VLanguageProgressMethod(const VString& inName)
		: fName(inName)
	{}
	sLONG Call(sLONG inKind, sLONG inPhase, const VString& inText, sLONG inNumber, sLONG inNumber2) override
	{
		// The name is looked up once, and a failed lookup is remembered too. Later calls then
		// answer 0, which lets the run go on without a listener.
		if (!fLookedUp) {
			fLookedUp = true;
			fFound = fRunner.SetMethodName(fName);
		}
		if (!fFound)
			return 0;
		// Six slots for five arguments: slot 0 carries the method's answer, read back below. A
		// call that fails counts as the answer 0, so it does not stop the run.
		VLanguageParameterList parameters(6, lkUndefined);
		parameters.SetLong(1, inKind);
		parameters.SetLong(2, inPhase);
		parameters.SetString(3, inText);
		parameters.SetLong(4, inNumber);
		parameters.SetLong(5, inNumber2);
		if (!fRunner.Run(parameters))
			return 0;
		return parameters.GetLong(0);
	}

private:
	VString fName;
	_qzMethodRunner fRunner;
	bool fLookedUp = false;
	bool fFound = false;
};

VString ListString(sLONG inList, sLONG inIndex)
{
	VString text;
	GetListStringOrId(inList, inIndex, text);
	return text;
}

VString FormatText(const char* inFormat, va_list inArguments)
{
	// The caller starts the argument list and must end it after this returns.
	VString text;
	text.VPrintf(inFormat, inArguments);
	return text;
}

} // namespace

VString EscapeControlCharacters(const VString& inText, sLONG* outReplaced)
{
	sLONG replaced = 0;
	VString escaped;
	for (VIndex i = 0; i < inText.GetLength(); ++i) {
		UniChar c = inText[i];
		if (c < 32) {
			++replaced;
			escaped.AppendUniChar('(');
			escaped.AppendCString(kControlNames[c]);
			escaped.AppendUniChar(')');
		} else {
			escaped.AppendUniChar(c);
		}
	}
	if (outReplaced)
		*outReplaced = replaced;
	// Text without control characters comes back as it was. A tab between a and b gives "a(TAB)b"
	// and a count of 1.
	return replaced == 0 ? inText : escaped;
}

// --- Feedback

VError VDataToolsIntfFeedback::AddProblem(const VValueBag& inProblem)
{
	sLONG type = 0;
	sLONG number = 0;
	sLONG level = 0;
	inProblem.GetLong("ProblemType", type);
	inProblem.GetLong("ErrorNumber", number);
	inProblem.GetLong("ErrorLevel", level);
	VString text;
	VString typeText;
	inProblem.GetString("ErrorText", text);
	inProblem.GetString("ProblemTypeText", typeText);
	// Level 2 is an error and level 3 a warning; a problem of another level is neither counted nor
	// written.
	if (level == 2) {
		++fErrorCount;
		fErrorsSeen = true;
		// A repair done by compaction goes on past its errors, so they are logged as warnings.
		// fErrorsSeen stays set, and the log's "success" is still false.
		if (fOwner.IsCompactOperation() && fOwner.GetOperationKind() == 3) {
			level = 3;
			++fWarningCount;
		}
	} else if (level == 3) {
		++fWarningCount;
	}
	// The text is a template filled from the problem's own bag: "table {Table} has no SQL table"
	// takes the bag's "Table" value. This must come before the message is put together.
	text.Format(inProblem);
	typeText.Format(inProblem);
	VString message = typeText;
	message.AppendCString(" : ");
	message.AppendString(text);
	// The limit holds for the progress method as well as for the log: the 200th problem of a level
	// is counted, but neither written nor sent.
	const bool written = (level == 3 && fWarningCount <= kMostEntries) || (level == 2 && fErrorCount <= kMostEntries);
	if (written) {
		if (level == 3)
			fOwner.WriteWarningStart(type, number);
		else
			fOwner.WriteErrorStart(type, number);
		fOwner.PutLogText(message);
		fOwner.EndLogElementNoIndent();
		fOwner.CallProgressMethod(level == 3 ? 5 : 3, fOwner.GetPhase(), message, fObjectNumber, fObjectSubNumber);
	}
	// A compaction stops at its first error but the one it carries past.
	constexpr sLONG kCarriedPast = 143;
	// A verify or a repair answers VE_OK to each problem, so the engine keeps looking for more. In
	// a plain compaction the -1 below makes the engine give up its call.
	if (!fOwner.IsCompactOperation() || fOwner.GetOperationKind() == 3 || level == 3 || number == kCarriedPast)
		return VE_OK;
	return VError(-1);
}

VError VDataToolsIntfFeedback::OpenProgression(const VString& inTitle, sLONG8)
{
	// The counts belong to the progression opened last: opening one sets them to zero, and closing
	// it leaves them at zero for the outer one.
	fErrorCount = 0;
	fWarningCount = 0;
	// The title is saved only inside an open progression; the outermost one has none to come back
	// to.
	if (fDepth > 0)
		fSavedTitles.push_back(fOwner.GetCurrentTitle());
	++fDepth;
	fOwner.WriteStep(inTitle);
	fOwner.SetCurrentTitle(inTitle);
	return VE_OK;
}

VError VDataToolsIntfFeedback::CloseProgression()
{
	// Warnings come first, then errors. Both are written before the EndLogElement below, so that
	// they fall inside the step they sum up.
	const struct {
		sLONG fCount;
		sLONG fItem;
		bool fError;
	} summaries[] = { { fWarningCount, kUnlistedWarningsTitle, false }, { fErrorCount, kUnlistedErrorsTitle, true } };
	for (const auto& summary : summaries) {
		if (summary.fCount <= kMostEntries)
			continue;
		VString text = ListString(kStepTitles, summary.fItem);
		// With 250 warnings, 199 were written and the summary ends in " : 51".
		text.AppendString(VString::Printf(" : %d", int(summary.fCount - kMostEntries)));
		if (summary.fError)
			fOwner.WriteErrorStart(0, 0);
		else
			fOwner.WriteWarningStart(0, 0);
		fOwner.PutLogText(text);
		fOwner.EndLogElementNoIndent();
		fOwner.CallProgressMethod(summary.fError ? 3 : 5, 0, text, fObjectNumber, fObjectSubNumber);
	}
	fOwner.EndLogElement();
	fErrorCount = 0;
	fWarningCount = 0;
	// A nested progression gives its parent's title back, while closing the outermost one clears
	// the title. fDepth is lowered afterwards, because the test needs the depth of the progression
	// being closed.
	if (fDepth > 1 && !fSavedTitles.empty()) {
		fOwner.SetCurrentTitle(fSavedTitles.back());
		fSavedTitles.pop_back();
	} else {
		fOwner.SetCurrentTitle(VString());
	}
	if (fDepth > 0)
		--fDepth;
	return VE_OK;
}

VError VDataToolsIntfFeedback::Progress(sLONG8 inCurrent, sLONG8 inMaximum)
{
	// The flag is read before the progress is passed on, so a stop that the method asks for in
	// this call reaches the engine with the next one.
	if (fOwner.IsStopped())
		return fOwner.GetStopError();
	fOwner.SetProgress(inCurrent, inMaximum);
	return VE_OK;
}

VError VDataToolsIntfFeedback::SetProgressionTitle(const VString& inTitle)
{
	fOwner.SetCurrentTitle(inTitle);
	return VE_OK;
}

// --- The run

GenericDataTools::GenericDataTools(const std::string& inStructurePath, const std::string& inDataPath)
	: fStructurePath(inStructurePath)
	, fDataPath(inDataPath)
	, fComponent(&GetDBQzComponent())
{}

GenericDataTools::~GenericDataTools()
{
	// Needed when OpenLog was called without Run, or Run was left early. After a complete run the
	// log is already closed and this does nothing.
	CloseLog();
	ReleaseRawBase();
}

void GenericDataTools::ReleaseRawBase()
{
	// Closed explicitly and not left to the last reference, so that files and locks are given up
	// now even if someone else still holds the base. A second call finds a null pointer and does
	// nothing.
	if (fRawBase)
		fRawBase->CloseBase();
	fRawBase.Adopt(nullptr);
}

void GenericDataTools::SetProgressMethodName(const VString& inName)
{
	// An empty name takes the method away. fProgressMethod is a plain pointer to the owned object,
	// so both must change together.
	fOwnProgressMethod.reset(inName.IsEmpty() ? nullptr : new VLanguageProgressMethod(inName));
	fProgressMethod = fOwnProgressMethod.get();
}

void GenericDataTools::SetProgressMethod(IDataToolsProgressMethod* inMethod)
{
	fOwnProgressMethod.reset();
	fProgressMethod = inMethod;
}

VError GenericDataTools::Run()
{
	// VE_OK also means that no log was wanted. A log that cannot be opened ends the run before the
	// data is touched.
	VError result = OpenLog();
	if (result == VE_OK) {
		// Made before the data is opened, because the engine is given its address in the opening
		// call.
		fFeedback = std::make_unique<VDataToolsIntfFeedback>(*this);
		WriteStep(ListString(kStepTitles, kOpeningTitle));
		VError err = VE_OK;
		// The open database overrides the mode the tool asks for, since its files are already held
		// by this process.
		fRawBase.Adopt(fComponent->OpenRawDataBase(fStructurePath, fDataPath, fFeedback.get(), &err, fUsesOpenDatabase ? EDataToolsOpenMode::kOpenDatabase : GetOpenMode()));
		if (err != VE_OK || !fRawBase)
			ReportError("OpenRawDataBase failed with error code %d", int(NATIVE_ERRCODE_FROM_VERROR(err)));
		else
			fExtraProperties.Adopt(fRawBase->RetainDataExtraProperties());
		EndLogElement();
		result = err == VE_OK && fRawBase ? DoOperation() : err;
	}
	// Sent after a failure too, but not after a stop, as CallProgressMethod is silent then. The
	// log is closed afterwards, so a non-zero answer to this last call still shows in
	// "user_canceled".
	CallProgressMethod(4, fPhase, VString("Done."), 0, 0);
	CloseLog();
	return result;
}

bool GenericDataTools::IsStopped()
{
	return fStopped;
}

VError GenericDataTools::GetStopError() const
{
	return fStopCode == kInterrupted ? VE_USER_ABORT : VError(sLONG8(fStopCode));
}

void GenericDataTools::SetProgress(sLONG8 inCurrent, sLONG8 inMaximum)
{
	// Cut down to a whole percentage, so 1 of 3 gives 33, and a maximum of zero or less gives 0.
	// The last value starts at 0, so the method does not hear of a run standing at 0.
	const sLONG8 percentage = inMaximum <= 0 ? 0 : sLONG8(double(inCurrent) / double(inMaximum) * 100.0);
	if (percentage == fLastReportedPercentage)
		return;
	fLastReportedPercentage = percentage;
	CallProgressMethod(1, fPhase, fCurrentTitle, sLONG(percentage), 0);
}

void GenericDataTools::CallProgressMethod(sLONG inKind, sLONG inPhase, const VString& inText, sLONG inNumber, sLONG inNumber2)
{
	// Once stopped, the method is not called again; problems found while the run winds down go to
	// the log alone.
	if (!fProgressMethod || fStopped)
		return;
	const sLONG answer = fProgressMethod->Call(inKind, inPhase, inText, inNumber, inNumber2);
	if (answer != 0)
		Stop(answer);
}

void GenericDataTools::ReportDone(sLONG inNumber, sLONG inNumber2)
{
	CallProgressMethod(2, fPhase, VString("Done."), inNumber, inNumber2);
}

// --- The log

VError GenericDataTools::GetLogFilePath(std::string& outPath) const
{
	outPath.clear();
	if (!fWriteLog)
		return VE_OK;
	// The log's folder and name both come from the structure's path, so there is no log without
	// one.
	if (fStructurePath.empty())
		return VE_INVALID_PARAMETER;
	std::error_code ec;
	const VFilePath structure(VString(std::filesystem::absolute(fStructurePath, ec).string().c_str()), FPS_POSIX);
	VString base;
	structure.GetFileName(base, false);
	const VFilePath file = NewMaintenanceLogFile(GetLogsFolderBeside(structure, true), GetOperationKind(), base, fTimestampedLogName);
	if (!file.IsFile())
		return VE_FOLDER_CANNOT_CREATE;
	outPath = file.GetNativePath();
	return VE_OK;
}

VError GenericDataTools::OpenLog()
{
	// Calling this with the log already open changes nothing.
	if (!fWriteLog || fLogFile)
		return VE_OK;
	std::string path;
	VError err = GetLogFilePath(path);
	if (err != VE_OK)
		return err;
	fLogFile = std::fopen(path.c_str(), "wb");
	if (!fLogFile)
		return VE_FILE_CANNOT_CREATE;
	fLog = std::make_unique<VSaxWriter>(false);
	fDepth = 0;
	std::error_code ec;
	VString name;
	VFilePath(VString(std::filesystem::absolute(fStructurePath, ec).string().c_str()), FPS_POSIX).GetFileName(name, false);
	VString os;
	VSystem::GetOSVersionString(os);
	VString now;
	VTime::Now().GetXMLString(now);
	// The "verifylog" element opened here stays open until CloseLog. Its attributes must all be
	// added before the first content under it.
	fLog->StartDocument();
	fLog->AddLayout(VString("\n"));
	fLog->StartElement(VString("verifylog"));
	fLog->AddAttribute(VString("operation"), VString(GetOperationName()));
	fLog->AddAttribute(VString("name"), name);
	fLog->AddAttribute(VString("structure"), VString(std::filesystem::absolute(fStructurePath, ec).string().c_str()));
	fLog->AddAttribute(VString("data"), fDataPath.empty() ? VString() : VString(std::filesystem::absolute(fDataPath, ec).string().c_str()));
	fLog->AddAttribute(VString("os"), os);
	WriteLineBreak();
	fLog->StartElement(VString("start_timer"));
	fLog->AddAttribute(VString("time"), now);
	fLog->EndElement();
	WriteLineBreak();
	// The header reaches the file before the engine starts its work.
	FlushLog();
	return VE_OK;
}

void GenericDataTools::CloseLog()
{
	if (!fLogFile)
		return;
	if (fLog) {
		// Steps an interrupted run left open are closed, so that the document stays whole.
		while (fDepth > 0)
			EndLogElement();
		VString now;
		VTime::Now().GetXMLString(now);
		fLog->StartElement(VString("stop_timer"));
		fLog->AddAttribute(VString("time"), now);
		// Taken from the errors seen by the engine or the tool, so a run stopped by the user
		// without an error has "success" true and "user_canceled" true.
		fLog->AddAttribute(VString("success"), VString(HasSeenErrors() ? "false" : "true"));
		fLog->AddAttribute(VString("user_canceled"), VString(fStopped ? "true" : "false"));
		fLog->EndElement();
		WriteLineBreak();
		fLog->EndElement();
		WriteLineBreak();
		FlushLog();
	}
	std::fclose(fLogFile);
	fLogFile = nullptr;
	fLog.reset();
}

void GenericDataTools::FlushLog()
{
	if (!fLog || !fLogFile)
		return;
	VString text;
	fLog->TakeText(text);
	const std::string bytes = text.ToUTF8();
	std::fwrite(bytes.data(), 1, bytes.size(), fLogFile);
	// Flushed after each element, so a process that dies leaves the log up to the last one
	// written.
	std::fflush(fLogFile);
}

void GenericDataTools::WriteIndent()
{
	if (!fLog)
		return;
	VString tabs;
	tabs.AppendUniCharRepeat('\t', VIndex(fDepth));
	fLog->AddLayout(tabs);
}

void GenericDataTools::WriteLineBreak()
{
	if (fLog)
		fLog->AddLayout(VString("\n"));
}

void GenericDataTools::WriteStep(const VString& inTitle)
{
	if (!fLog)
		return;
	// Indented before fDepth grows, while EndLogElement lowers fDepth before it indents; the start
	// and end tags of a step thus stand in the same column.
	WriteIndent();
	fLog->StartElement(VString("step"));
	fLog->AddAttribute(VString("title"), EscapeControlCharacters(inTitle));
	fLog->CloseStartTag();
	WriteLineBreak();
	++fDepth;
	FlushLog();
}

void GenericDataTools::EndLogElement()
{
	if (!fLog)
		return;
	if (fDepth > 0)
		--fDepth;
	WriteIndent();
	fLog->EndElement();
	WriteLineBreak();
	FlushLog();
}

void GenericDataTools::EndLogElementNoIndent()
{
	if (!fLog)
		return;
	// For an element whose text stands on the same line as its tags. It leaves fDepth alone
	// because StartLogElement did not raise it; ending such an element with EndLogElement would
	// put the depth one too low.
	fLog->EndElement();
	WriteLineBreak();
	FlushLog();
}

void GenericDataTools::StartLogElement(const char* inName, const std::vector<std::pair<const char*, VString>>& inAttributes)
{
	if (!fLog)
		return;
	fLog->StartElement(VString(inName));
	for (const auto& [name, value] : inAttributes)
		fLog->AddAttribute(VString(name), value);
	fLog->CloseStartTag();
}

void GenericDataTools::WriteErrorStart(sLONG inType, sLONG inNumber)
{
	// Set before the log is looked at, so that HasSeenErrors is right in a run without a log. The
	// caller still has to add the text and end the element.
	fErrorsWritten = true;
	if (!fLog)
		return;
	WriteIndent();
	StartLogElement("error", { { "error_type", VString::Printf("%d", int(inType)) }, { "error_num", VString::Printf("%d", int(inNumber)) } });
}

void GenericDataTools::WriteWarningStart(sLONG inType, sLONG inNumber)
{
	if (!fLog)
		return;
	WriteIndent();
	StartLogElement("warning", { { "warning_type", VString::Printf("%d", int(inType)) }, { "warning_num", VString::Printf("%d", int(inNumber)) } });
}

void GenericDataTools::PutLogText(const VString& inText)
{
	if (fLog)
		fLog->AddCharacters(EscapeControlCharacters(inText));
}

void GenericDataTools::PutLogTextFormatted(const char* inFormat, ...)
{
	va_list arguments;
	va_start(arguments, inFormat);
	// Formatted first and escaped later in PutLogText, so control characters that come in through
	// the arguments are named too.
	VString text = FormatText(inFormat, arguments);
	va_end(arguments);
	PutLogText(text);
}

void GenericDataTools::WriteInfo(const VString& inText)
{
	if (!fLog)
		return;
	WriteIndent();
	StartLogElement("info", {});
	PutLogText(inText);
	EndLogElementNoIndent();
}

void GenericDataTools::ReportError(const char* inFormat, ...)
{
	va_list arguments;
	va_start(arguments, inFormat);
	VString text = FormatText(inFormat, arguments);
	va_end(arguments);
	WriteErrorStart(0, 0);
	PutLogText(text);
	EndLogElementNoIndent();
	// The method gets the text as formatted, while the log holds it with control characters
	// escaped.
	CallProgressMethod(3, fPhase, text, 0, 0);
}

void GenericDataTools::WriteEntry(bool inError, sLONG inList, sLONG inIndex, const VString& inName, const VString* inName2, const VString* inName3, const VString* inName4)
{
	VString message = inName;
	if (inList != 0 || inIndex != 0) {
		VRefPtr<VValueBag> names(new VValueBag, false);
		names->SetString("Name", inName);
		const VString* more[] = { inName2, inName3, inName4 };
		const char* keys[] = { "Name2", "Name3", "Name4" };
		// A name that was not given leaves its key out of the bag.
		for (int i = 0; i < 3; ++i)
			if (more[i])
				names->SetString(keys[i], *more[i]);
		message = ListString(inList, inIndex);
		message.Format(*names);
	}
	// Control characters become spaces here and not names, for the log and the method alike: a
	// line feed between a and b gives "a b".
	VString flat;
	for (VIndex i = 0; i < message.GetLength(); ++i)
		flat.AppendUniChar(message[i] < 32 ? UniChar(' ') : message[i]);
	if (inError)
		WriteErrorStart(0, 0);
	else
		WriteWarningStart(0, 0);
	PutLogText(flat);
	EndLogElementNoIndent();
	CallProgressMethod(inError ? 3 : 5, kNamedObjectPhase, flat, 0, 0);
}

void GenericDataTools::WriteErrorEntry(sLONG inList, sLONG inIndex, const VString& inName, const VString* inName2, const VString* inName3, const VString* inName4)
{
	WriteEntry(true, inList, inIndex, inName, inName2, inName3, inName4);
}

void GenericDataTools::WriteWarningEntry(sLONG inList, sLONG inIndex, const VString& inName, const VString* inName2, const VString* inName3, const VString* inName4)
{
	WriteEntry(false, inList, inIndex, inName, inName2, inName3, inName4);
}
