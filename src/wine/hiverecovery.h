#pragma once
// What the recovery of an interrupted save asks of Wine's side (see RecoveryHooks).
#include "save/recovery.h"

// Sets a save's registry values (those recorded for this hive) in the hive as it is now; false
// where that cannot be done exactly (the hive is no well-formed hive or cannot be read or written).
bool ApplyValues(const std::string& hive, const QList<RecordedValue>& values);
// Whether Wine runs in the prefix, and ApplyValues.
RecoveryHooks WineRecoveryHooks();
