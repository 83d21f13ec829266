#pragma once
// Room for a link to every device of a large installation: one socket each.

// Raises this process's soft limit of open files to `count` where the hard
// limit allows (desktop sessions start programs with 1024, fewer than a /22
// of devices and the program's own files need) and grows its descriptor
// table to hold them. Growing that table while other threads exist waits
// for the kernel's RCU grace period, 10 to 25 ms per doubling, so a search
// that connects a thousand devices would stall the window three times:
// call this first in main(), while the process has a single thread. Never
// lowers the limit nor touches a descriptor in use. Returns the soft limit
// in force afterwards (0 when it cannot be read).
long reserveFileDescriptors(long count);

// The count the program reserves: a /22 of devices with room to spare.
constexpr long LinkDescriptorCount = 4096;
