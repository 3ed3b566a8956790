// The fixed texts that drawing failures write to the debugger output.
#pragma once

namespace tarnwick {

constexpr const char* kSrcDCIsNil = "srcDC is nil";
constexpr const char* kDestDCIsNil = "destDC is nil";
constexpr const char* kSelfDCIsNil = "selfDC is nil\n";
constexpr const char* kNewTilePicIsNil = "new sTilePic is nil\n";
constexpr const char* kGIsNil = "g is nil\n";

}  // namespace tarnwick
