/* The sample plug-in: one command for each family of callbacks it shows. Every host selector
 * and callback it makes is logged, one line each, to the file QZ_SAMPLE_LOG names.
 * QZ_SAMPLE_VERSION (hexadecimal) is the version it reports at initialisation. */
#include "plugins/entry/QzPluginAPI.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static QzCallbackProc sCallback;

static void Log(const char* inWhat, int32_t inValue)
{
	const char* path = getenv("QZ_SAMPLE_LOG");
	if (!path || !*path)
		return;
	FILE* file = fopen(path, "a");
	if (!file)
		return;
	fprintf(file, "%s %d\n", inWhat, (int)inValue);
	fclose(file);
}

static int32_t Call(int32_t inSelector, QzUnicodeBlock* ioBlock)
{
	Log("callback", inSelector);
	return sCallback ? sCallback(inSelector, ioBlock) : -1;
}

static void SetUniText(uint16_t* outText, const QzInlineString* inString)
{
	int32_t length = inString->characters ? inString->length : 0;
	if (length > 255)
		length = 255;
	if (length > 0)
		memcpy(outText, inString->characters, (size_t)length * sizeof(uint16_t));
	outText[length] = 0;
}

/* The record takes the NUL-terminated text (selector 612); the host's previous reference in
 * *ioResult is given back first (614). */
static void ReturnText(QzInlineString* ioResult, const uint16_t* inText)
{
	QzUnicodeBlock block;
	memset(&block, 0, sizeof block);
	block.uniString = *ioResult;
	Call(614, &block);
	block.classic.handle = (void*)inText;
	Call(612, &block);
	*ioResult = block.uniString;
}

/* The cell's text as the result (615), then the cell emptied (410). */
static void ReturnCellText(QzValueCell* ioCell, QzInlineString* ioResult)
{
	QzUnicodeBlock block;
	memset(&block, 0, sizeof block);
	block.classic.handle = ioCell;
	Call(615, &block);
	uint16_t text[256];
	SetUniText(text, &block.uniString);
	Call(614, &block);
	memset(&block, 0, sizeof block);
	block.pointer1 = ioCell;
	Call(410, &block);
	ReturnText(ioResult, text);
}

static void Upper(QzInlineString* inText, QzInlineString* ioResult)
{
	uint16_t text[256];
	SetUniText(text, inText);
	for (uint16_t* at = text; *at; ++at)
		if ((*at >= 'a' && *at <= 'z') || (*at >= 0xE0 && *at <= 0xFE && *at != 0xF7))
			*at = (uint16_t)(*at - 0x20);
	ReturnText(ioResult, text);
}

/* The expression's value as text: it is evaluated inside value_to_text( ). */
static void Eval(QzInlineString* inText, QzInlineString* ioResult)
{
	QzValueCell cell;
	memset(&cell, 0, sizeof cell);
	cell.kind = QZ_CELL_EMPTY;
	QzUnicodeBlock block;
	memset(&block, 0, sizeof block);
	static const char kOpen[] = "value_to_text(";
	uint16_t text[256 + sizeof kOpen];
	size_t at = 0;
	for (const char* c = kOpen; *c; ++c)
		text[at++] = (uint16_t)*c;
	SetUniText(text + at, inText);
	while (text[at])
		++at;
	text[at++] = ')';
	text[at] = 0;
	block.classic.handle = text;
	Call(612, &block);
	block.pointer1 = &cell;
	Call(31, &block);
	Call(614, &block);
	ReturnCellText(&cell, ioResult);
}

static void Var(QzInlineString* inName, QzInlineString* ioResult)
{
	QzValueCell cell;
	memset(&cell, 0, sizeof cell);
	cell.kind = QZ_CELL_EMPTY;
	QzUnicodeBlock block;
	memset(&block, 0, sizeof block);
	SetUniText(block.uniText1, inName);
	block.classic.handle = &cell;
	Call(19, &block);
	ReturnCellText(&cell, ioResult);
}

static int32_t Long1Of(int32_t inSelector, int16_t inTable, const QzInlineString* inName)
{
	QzUnicodeBlock block;
	memset(&block, 0, sizeof block);
	block.classic.tableNumber = inTable;
	if (inName)
		SetUniText(block.uniText1, inName);
	Call(inSelector, &block);
	return block.classic.long1;
}

static void HostSelector(int32_t inSelector, void* ioParameters, int32_t* ioResult)
{
	if (inSelector == QZ_HOST_INIT) {
		QzPluginEntryRecord* record = (QzPluginEntryRecord*)ioParameters;
		Log("init size", record->size);
		sCallback = record->unicodeEntry;
		const char* version = getenv("QZ_SAMPLE_VERSION");
		record->pluginVersion = version ? (int32_t)strtol(version, NULL, 16) : 0x1400;
		*ioResult = 0;
		return;
	}
	if (inSelector == QZ_HOST_PROCESS_START || inSelector == QZ_HOST_PROCESS_END) {
		Log(inSelector == QZ_HOST_PROCESS_START ? "process start" : "process end", *(int32_t*)ioParameters);
		return;
	}
	Log("host", inSelector);
}

EXPORT int32_t Sample_AddNumbers(int32_t inA, int32_t inB)
{
	return inA + inB;
}

EXPORT void QzPackex(int32_t inSelector, void* ioParameters, intptr_t* ioData, int32_t* ioResult)
{
	(void)ioData;
	void** parameters = (void**)ioParameters;
	if (inSelector < 0) {
		HostSelector(inSelector, ioParameters, ioResult);
		return;
	}
	switch (inSelector) {
		case 1: *(int32_t*)parameters[2] = Sample_AddNumbers(*(int32_t*)parameters[0], *(int32_t*)parameters[1]); break;
		case 2: *(int32_t*)parameters[0] += 1; break;
		case 3: Upper((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 4: Eval((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 5: {
			QzUnicodeBlock block;
			memset(&block, 0, sizeof block);
			*(int32_t*)parameters[0] = Call(91, &block);
			break;
		}
		case 6: *(int32_t*)parameters[1] = Long1Of(6, (int16_t) * (int32_t*)parameters[0], NULL); break;
		case 7: Var((QzInlineString*)parameters[0], (QzInlineString*)parameters[1]); break;
		case 8: *(int32_t*)parameters[1] = Long1Of(602, 0, (QzInlineString*)parameters[0]); break;
		case 9: {
			volatile int* volatile nowhere = NULL;
			*nowhere = 1;
			break;
		}
		case 10: Log("menu", 10); break;
		default: break;
	}
}
