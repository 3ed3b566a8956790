// The clock behind the run loop's pacing: real time, on Windows and on the stand-in alike.
#pragma once

namespace demo {

// From now until the host goes, GetTickCount follows real time. The stand-in's clock moves only
// when told to, so off Windows it is set from the real clock at each turn of the loop; on Windows
// it already is the real one.
void followRealTime();

}  // namespace demo
