// The message window commands: 88 writes text at the cursor of the process's message window,
// 160 erases it and homes the cursor, 161 places the cursor on the character grid, 105 draws
// a table's current record there through its input form, without entering it.

#include "forms/commands/MessageWindow.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/FormServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/windows/VWindowStack.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

size_t CountMessageStackWindows(VDBLanguageContext* inContext)
{
	VWindowStack* stack = inContext ? inContext->GetWindowStack() : nullptr;
	return stack ? stack->GetCount() : 0;
}

void MessageWrite(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (saisierec* entry = GetMessageWindowContext(context))
		WriteMessage(*entry, CountMessageStackWindows(context), text);
}

void MessageWindowErase(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (saisierec* entry = GetMessageWindowContext(context))
		EraseMessageWindow(*entry, CountMessageStackWindows(context));
}

void MessageCursorMove(CommandCallBlock& ioBlock)
{
	const float column = float(GetParamReal(ioBlock, 1));
	const float row = float(GetParamReal(ioBlock, 2));
	if (saisierec* entry = GetMessageWindowContext(GetCommandContext(ioBlock)))
		MoveMessageCursor(*entry, column, row);
}

// One record drawn through the table's input form into a window, for one display: the form
// loaded for the table, its objects showing the current record, sized to the window's content.
class VDisplayRecordFormContext : public VFormContext {
public:
	VDisplayRecordFormContext(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm)
		: VFormContext(inContext->GetDatabase(), inContext, inTable, false)
	{
		fLoaded = LoadForm(inForm, VString(), true, false, 0) || HasForm();
		if (fLoaded) {
			SetCurrentPage(1);
			InitObjects();
		}
	}
	bool IsLoaded() const { return fLoaded; }
	// The form at the content's size, drawn into the window's content and shown.
	void DrawInto(VWindow& ioWindow)
	{
		const VRect content = ioWindow.GetContentRect();
		const int32_t width = int32_t(std::lround(content.GetWidth()));
		const int32_t height = int32_t(std::lround(content.GetHeight()));
		SetWindowSize(int16_t(std::min(width, 32767)), int16_t(std::min(height, 32767)));
		{
			std::unique_ptr<VImageGraphicContext> graphics = ioWindow.NewContentContext();
			Draw(graphics.get(), VRegion(VRect::FromSize(0, 0, width, height)));
		}
		ioWindow.Present();
	}

private:
	bool fLoaded = false;
};

// The table context's current input form (a form file's designation included).
bool FindDisplayedInputForm(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, const VDBTableContext& inTableContext, VFormInfo& outForm)
{
	const sLONG id = inTableContext.GetInputFormID();
	VString path;
	if (GetFormFileOfDesignation(id, path))
		return inDatabase.FindFormInfo(inTable, path, outForm);
	sWORD table = 0;
	return id != 0 && inDatabase.GetFormInfoByID(id, outForm, &table);
}

void MessageRecordDisplay(CommandCallBlock& ioBlock)
{
	int16_t number = 0;
	(void)GetLeadingTableParam(ioBlock, number, true);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
	if (number == 0 || !database || !base || HasPendingLanguageError(ioBlock))
		return;
	VDBQzTableProxy* table = database->GetTableProxy(number);
	VRefPtr<VDBTableContext> tableContext(table ? base->RetainTableContext(table) : nullptr, false);
	VFormInfo form;
	if (!tableContext || !tableContext->HasCurrentRecord() || !FindDisplayedInputForm(*database, table, *tableContext, form))
		return;
	if (!form.CheckAccess()) {
		VString text, second;
		(void)GetListStringOrId(56, 5, text);
		(void)GetListStringOrId(56, 6, second);
		text.AppendString(second);
		ShowPlainAlert(text);
		return;
	}
	saisierec* entry = GetMessageWindowContext(context);
	VWindow* window = entry ? entry->GetWindow() : nullptr;
	if (!window)
		return;
	VDisplayRecordFormContext display(context, table, form);
	if (display.IsLoaded())
		display.DrawInto(*window);
}

} // namespace

const CommandRow kMessageWindowRows[] = {
	{ 88, &MessageWrite, 0 },
	{ 105, &MessageRecordDisplay, 0 },
	{ 160, &MessageWindowErase, 0 },
	{ 161, &MessageCursorMove, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MessageWindowCommands, kMessageWindowRows);
