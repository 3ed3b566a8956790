// The process's own figure for the most memory it has held resident.
#pragma once

namespace demo {

// In kB; -1 where the system does not say.
long peakResidentKb();

}  // namespace demo
