#pragma once

// Makes the process non-dumpable: no core file, and no other process of the same user may read its
// memory (ptrace, /proc/<pid>/mem), so a crash or a neighbour cannot expose a password or decrypted
// text. Called first thing in main; false when the system refused.
bool ProtectProcessMemory();
