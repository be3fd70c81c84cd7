#pragma once
// The stream delay mode's extra margin: while the mode is on, commands that
// change the picture wait this long so they land with the delayed stream.
#include "video/compositor/broadcast_delay_buffer.h"
