/*
 * Holds the table of internal commands and feeds it row by row to a language catalogue. Each row
 * gives a number, flags and a signature text; the catalogue analyses the text and makes the record
 * from it. No row sets a body, so the member's default null is what gets registered, and the
 * catalogue's body tables answer such a command with the unknown command error. Registration
 * changes records and names but not the body tables, so it has to come before the catalogue builds
 * those.
 */
#include "language/registry/InternalCommands.h"

#include "language/registry/LanguageCatalog.h"

// The rows are built on the first call and live as long as the program, so the reference may be
// kept. The signatures are string literals, which is why a row can hold a bare pointer to each.
const std::vector<InternalCommandRow>& GetInternalCommandRows()
{
	// The rows are not sorted by number (1452 stands between 1120 and 1322), so a search by number
	// can't be a binary one. Order would matter for a repeated number or name: the later row would
	// take the slot or the name.
	static const std::vector<InternalCommandRow> rows = {
		{ 968, 0, "B <== _Qz Run Tests : 0 : a; {a}" },
		{ 1119, 0, "S <== _Qz_Get memory leaks : 1 : X | (v' ; *')" },
		{ 1120, 0, "_Qz_CHECK MEMORY LEAKS : 1 : B; *'" },
		{ 1452, 0, "o <== _Qz_Open datastore : 1 : o ; a" },
		{ 1322, 0, "_Qz EXECUTE CONTEXT MENU COMMAND : 0 : a ; a" },
		{ 1349, 0, "_Qz_PDFTOPNG : 0 : y ; V" },
		{ 1359, 0, "_Qz_Focus_app : 0" },
		{ 1360, 0, "L <== _Qz_WAIT FOR EXTERNAL PROCESS : 59 : L ; L'" },
		{ 1338, 0, "o <== _Qz_Dump menu bar : 0" },
		{ 1339, 0, "S <== _Qz_Check PropertyList : 0 : L | o" },
		{ 1351, 0, "_Qz_WRITE DEBUG : 74 : L" },
		{ 1357, 0, "o <==_Qz_Dump LBColumn Display : 0 : ( * ; a ) | Y" },
		{ 1361, 0, "_Qz CREATE TABLE FORM : 61 : f ; v ; L ; a ; a" },
		{ 1366, 0, "B <== _Qz Call focus : 5 : a" },
		{ 1380, 0, "o <== _Qz WRITE Get pages metrics: 74 : o ; L'" },
		{ 1381, 0, "_Qz GET USER UI LANGUAGES: 0 : V" },
		{ 1394, 0, "B <== _Qz IS FONT DIRECTWRITE: 0 : a" },
		{ 1364, 0, "_Qz_SET TABLE FORM CREATION PREF: 0 : L" },
		{ 1388, 0, "o <== _Qz XPS COMPARE: 0 : a ; a ; L'" },
		{ 1393, 0, "_Qz WRITE WINDOW TO PAGE COORDS: 74 : ( * ; a ) | y ; V ; V ; V ; L'" },
		{ 1396, 0, "WEB GET PROCESSES LIST: 50 : V ; V ; V" },
		{ 1403, 0, "o <== _Qz Get Connection Infos: 50" },
		{ 1398, 0, "L <== Test Cache: 1 : L" },
		{ 1404, 0, "B <== _Qz Compile : 1 : a' ; o ; v'" },
		{ 1405, 0, "B <== _Qz PS COMPARE: 0 : a ; a" },
		{ 1420, 0, "B <== _Qz WRITE Compare page metrics : 74 : o ; o" },
		{ 1421, 0, "_Qz Set External Settings : 1 : B'" },
		{ 1423, 0, "_Qz ULMO_TRACE : 0 : a ; a" },
		{ 1435, 0, "B <==_Qz USE VIRTUAL PRINTER : 0 : B'" },
		{ 1436, 0, "o <== DBQz Objects : 0" },
		{ 1460, kCommandPreemptive, "a <== _Qz_GET_METHOD_TOKENS : 0 : a" },
		{ 1467, kCommandPreemptive, "a <== _Qz_TOKENIZE : 0 : a; B" },
		{ 1483, kCommandPreemptive, "_Qz_FORCE_DISABLE_TOKENS : 0" },
		{ 1490, kCommandPreemptive, "B <== _Qz_SYNTAX_PARSE_STRING : 0 : a" },
		{ 1492, kCommandPreemptive, "a <== _Qz_SYNTAX_PREPROCESS_STRING : 0 : a" },
		{ 1493, kCommandPreemptive, "B <== _Qz_SYNTAX_PARSE_ALL : 0" },
		{ 1494, kCommandPreemptive, "B <== _Qz_SYNTAX_PARSE_METHOD : 0 : a" },
		{ 1532, kCommandPreemptive, "B <== _Qz_SYNTAX_EXTENDED_PARSE : 0" },
		{ 1496, kCommandPreemptive, "E <== _Qz_OB_GET : 0 : o | j; a | L" },
		{ 1497, kCommandPreemptive, "_Qz_OB_SET : 0 : o | j; a | L; E" },
		{ 1498, kCommandPreemptive, "E <== _Qz_OB_CALL : 0 : o | j; a; { E }" },
		{ 1499, kCommandPreemptive, "B <== _Qz_SYNTAX_PREPROCESS_METHOD : 0 : a" },
		{ 1500, kCommandPreemptive, "_Qz_OB_CALL_NO_RETURN : 0 : o | j; a; { E }" },
		{ 1510, kCommandPreemptive, "o <== _Qz_MAKE_ITER : 0 : o | j; L'; L'" },
		{ 1511, kCommandPreemptive, "B <== _Qz_NEXT_ITER : 0 : o ; y; B'" },
		{ 1529, kCommandPreemptive, "o <== _Qz_USE : 0 : o | j" },
		{ 1530, kCommandPreemptive, "_Qz_END_USE : 0 : o" },
		{ 1481, 0, "L <== _Qz Count VMenuBar : 67 " },
		{ 1484, 0, "_Qz SET DATASOURCE VALUE : 0 : a ; E" },
		{ 1485, 0, "E <== _Qz Get datasource value : 0 : a" },
		{ 1486, 0, "o <== _Qz Generate JSON Menu  : 0 : a ; a" },
		{ 1487, 0, "L <== _Qz Get datasource stamp : 0 : a" },
		{ 1505, 0, "L <== _Qz ENABLE SDI : 0 : L" },
		{ 1506, 0, "o <== _Qz_STORE_GetSigned: 0 " },
		{ 1507, 0, "o <== _Qz_STORE_SignIn: 0 : a ; a" },
		{ 1508, 0, "_Qz_STORE_SIGNOUT: 0 " },
		{ 1522, 0, "o <== _Qz Export explorer groups : 1" },
		{ 1523, 0, "_Qz IMPORT EXPLORER GROUPS : 1 : o" },
		{ 1524, 0, "B <== _Qz With feature : 1 : a | L" },
		{ 1535, 0, "S <== _Qz Get Database Settings as XML: 1" },
		{ 1555, 0, "B <== _Qz GENERATE DHPARAMS : 0 : Y ; L' ; L'" },
		{ 1556, 0, "B <== _Qz VERIFY DHPARAMS : 0 : Y" },
		{ 1557, 0, "o <== _Qz OBJECT Get description : 0 : a" },
		{ 1564, kCommandPreemptive, "L <== Get Shared ID : 0 : o | j" },
		{ 1578, 0, "S <== _Qz Get Qz App localized string : 0 : a | ( L ; L )" },
		{ 1579, 0, "o <== Test Mem : 0 : L ; L" },
		{ 1591, kCommandPreemptive, "_Qz_OB_SET_STRING : 0 : o | j; a | L; L; a" },
	};
	return rows;
}

// A row overwrites the body its command already has, even with null. Bodies set through
// SetCommandBody or SetMissingCommandBody for these numbers therefore have to be given after this
// call.
void RegisterInternalCommands(VLegacyLanguage& ioCatalog)
{
	// The preemptive flag alone does not make a command callable: 1460 carries it, but with a null
	// body both body tables get UndefinedCommandBody for it.
	for (const InternalCommandRow& row : GetInternalCommandRows())
		ioCatalog.RegisterCommand(row.fNumber, ulmo::VString(row.fSignature), row.fBody, row.fFlags);
}
