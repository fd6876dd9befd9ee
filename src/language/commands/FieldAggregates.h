#pragma once

// The aggregate commands' fields: a field's sum, average, maximum, minimum, sum of squares,
// variance or standard deviation over its table's current selection in the calling process.

// Makes the table contexts answer the aggregate commands for fields.
void InstallFieldAggregates();
