// The Sprite class as the host sees it: its class record, accessors and Close.
#pragma once

#include "engine/SpriteData.h"
#include "host/Records.h"

namespace tarnwick {

extern host::ClassRecord spriteClass;

SpriteData* spriteData(host::HostRef instance);

void spriteConstructor(host::HostRef instance);
int32_t getScreenX(host::HostRef instance, int32_t param);
int32_t getScreenY(host::HostRef instance, int32_t param);
void setScreenX(host::HostRef instance, int32_t param, int32_t value);
void setScreenY(host::HostRef instance, int32_t param, int32_t value);
void setGroup(host::HostRef instance, int32_t param, int32_t value);
void setPriority(host::HostRef instance, int32_t param, int32_t value);
void setImage(host::HostRef instance, int32_t param, host::HostRef picture);
void spriteClose(host::HostRef instance);

// Gives the sprite a new picture (also used by NewSprite) and marks it dirty.
void setSpriteImage(SpriteData* sprite, host::HostRef picture);

}  // namespace tarnwick
