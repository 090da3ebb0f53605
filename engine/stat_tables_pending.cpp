// Temporary home of the statistics tables until the statistics module is
// merged: zeroed rows (names, levels and formats come with that module).
#include "stat_entry.h"

S_STAT_ENTRY g_StatGlobal[kGlobalStatRows]{};
S_STAT_ENTRY g_StatNodeTemplate[kNodeStatRows]{};
S_STAT_ENTRY g_StatNode[256][kNodeStatRows]{};
