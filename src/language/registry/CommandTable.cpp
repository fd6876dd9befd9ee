#include "language/registry/CommandTable.h"

#include <algorithm>

namespace {

// The commands of the grammar whose bodies are not written yet: called, they raise the
// undefined command's error. 311, 367 and 782 do nothing.
const CommandRow kUnwrittenRows[] = {
	{ 5 }, { 6 }, { 39 }, { 60 }, { 71 }, { 74, nullptr, kCommandPreemptive }, { 75, nullptr, kCommandPreemptive },
	{ 78, nullptr, kCommandPreemptive }, { 79, nullptr, kCommandPreemptive },
	{ 80, nullptr, kCommandPreemptive }, { 81, nullptr, kCommandPreemptive }, { 93 }, { 97 },
	{ 101, nullptr, kCommandSideEffectFree },
	{ 106 }, { 148 },
	{ 182, nullptr, kCommandPreemptive | kCommandSideEffectFree }, { 186 }, { 197 },
	{ 275, nullptr, kCommandSideEffectFree },
	{ 281 }, { 289 }, { 299 }, { 302 }, { 303 }, { 309 },
	{ 311, &EmptyCommandBody, kCommandPreemptive }, { 338, nullptr, kCommandSideEffectFree }, { 355 },
	{ 357 }, { 358 }, { 359 },
	{ 367, &EmptyCommandBody, 0 },
	{ 495, nullptr, kCommandPreemptive | kCommandSideEffectFree },
	{ 609 },
	{ 610 }, { 611 }, { 612 }, { 613 }, { 614 }, { 615 }, { 616, nullptr, kCommandSideEffectFree }, { 637 },
	{ 638 }, { 671 },
	{ 679, nullptr, kCommandPreemptive },
	{ 681 },
	{ 702 }, { 703 }, { 708 }, { 709 }, { 710 }, { 711 },
	{ 716, nullptr, kCommandPreemptive }, { 735 }, { 738 }, { 745 }, { 746 },
	{ 747 }, { 748 }, { 749 }, { 750 }, { 751 }, { 752 }, { 753 }, { 754 }, { 755 }, { 756 }, { 757 }, { 758 },
	{ 759 }, { 760 }, { 761 }, { 762 }, { 763 }, { 764 }, { 765 }, { 766 }, { 767 }, { 768 }, { 769 }, { 770 },
	{ 771 }, { 772 }, { 773 }, { 774 }, { 775 }, { 776 },
	{ 782, &EmptyCommandBody, 0 }, { 790 }, { 791 },
	{ 792 }, { 793 }, { 794 }, { 795 }, { 796 }, { 797 }, { 798 }, { 799 },
	{ 826 },
	{ 845 }, { 846 }, { 847 }, { 849 }, { 850 }, { 887 }, { 888 }, { 889 }, { 900 },
	{ 904 }, { 918 }, { 927, nullptr, kCommandPreemptive },
	{ 937 }, { 939 }, { 987, nullptr, kCommandPreemptive }, { 988 },
	{ 992, nullptr, kCommandPreemptive }, { 995 }, { 996 }, { 1008 },
	{ 1017 }, { 1018 }, { 1047 }, { 1054 }, { 1055 }, { 1056 },
	{ 1092 }, { 1093 }, { 1094 }, { 1095 }, { 1103 }, { 1108 }, { 1109 },
	{ 1115 }, { 1116 },
	{ 1121, nullptr, kCommandPreemptive }, { 1122, nullptr, kCommandPreemptive },
	{ 1133, nullptr, kCommandPreemptive }, { 1134, nullptr, kCommandPreemptive },
	{ 1135, nullptr, kCommandPreemptive }, { 1136 },
	{ 1171, nullptr, kCommandPreemptive }, { 1172, nullptr, kCommandPreemptive }, 
	{ 1196, nullptr, kCommandPreemptive },
	{ 1204 }, { 1205 }, { 1214 }, { 1215 }, 
	{ 1280 }, { 1281 }, { 1282 }, { 1285 }, { 1286 }, { 1287 }, { 1288 }, { 1289 }, { 1290 },
	{ 1299 }, { 1312, nullptr, kCommandPreemptive },
	{ 1317, nullptr, kCommandPreemptive }, { 1318, nullptr, kCommandPreemptive },
	{ 1319, nullptr, kCommandPreemptive }, { 1320 }, { 1325 }, { 1326 }, { 1327 }, { 1328 }, { 1329 },
	{ 1337, nullptr, kCommandPreemptive }, { 1340 }, { 1341, nullptr, kCommandPreemptive },
	{ 1342, nullptr, kCommandPreemptive }, { 1343 }, { 1344, nullptr, kCommandPreemptive },
	{ 1345, nullptr, kCommandPreemptive }, { 1346, nullptr, kCommandPreemptive },
	{ 1347, nullptr, kCommandPreemptive }, { 1348 }, { 1352, nullptr, kCommandPreemptive }, { 1358 },
	{ 1363, nullptr, kCommandPreemptive },
	{ 1406, nullptr, kCommandPreemptive }, { 1411, nullptr, kCommandPreemptive }, { 1412 },
	{ 1413, nullptr, kCommandPreemptive }, { 1415, nullptr, kCommandPreemptive },
	{ 1416, nullptr, kCommandPreemptive }, { 1417, nullptr, kCommandPreemptive },
	{ 1419, nullptr, kCommandPreemptive }, { 1437, nullptr, kCommandPreemptive },
	{ 1473, nullptr, kCommandPreemptive },
	{ 1474, nullptr, kCommandPreemptive }, { 1475, nullptr, kCommandPreemptive },
	{ 1476, nullptr, kCommandPreemptive }, { 1477, nullptr, kCommandPreemptive },
	{ 1503, nullptr, kCommandPreemptive }, { 1504, nullptr, kCommandPreemptive },
	{ 1516, nullptr, kCommandPreemptive }, { 1518 }, { 1519 }, { 1528, nullptr, kCommandPreemptive },
	{ 1533, nullptr, kCommandPreemptive }, { 1534, nullptr, kCommandPreemptive },
	{ 1536, nullptr, kCommandPreemptive }, { 1549, nullptr, kCommandPreemptive },
	{ 1550, nullptr, kCommandPreemptive }, { 1553, nullptr, kCommandPreemptive },
	{ 1574, nullptr, kCommandPreemptive }, { 1575, nullptr, kCommandPreemptive },
	{ 1577, nullptr, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(UnwrittenCommands, kUnwrittenRows);

std::vector<const CommandRow*> GetCommandTableRows()
{
	std::vector<const CommandRow*> rows;
	for (const VCommandRows* set : VCommandRows::GetSets())
		for (const CommandRow& row : set->GetRows())
			rows.push_back(&row);
	std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) { return a->fNumber < b->fNumber; });
	return rows;
}
