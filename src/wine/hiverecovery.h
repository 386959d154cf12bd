#pragma once
// What the recovery of an interrupted save asks of Wine's side (see RecoveryHooks).
#include "save/recovery.h"

// Sets a save's registry values (those recorded for this hive) in the hive as it is now: not
// exactly where it is no well-formed hive (or none at all), failed (errno in `error`) where the
// new hive cannot be written.
RecoveryHooks::Merge ApplyValues(const std::string& hive, const QList<RecordedValue>& values, int& error);
// Whether Wine runs in the prefix, and ApplyValues.
RecoveryHooks WineRecoveryHooks();
