// Whether a failure is pending, without taking it: the tools that follow
// Unix conventions tell a failed write from a failed read by looking right
// after each write.
#include "internal.h"

bool io_failure_pending() { return result_code != 0; }
