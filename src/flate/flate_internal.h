// flate_internal.h - what the stream filters need of the DEFLATE decoder
// beyond its exported entry.
#pragma once

// 1 when the last sx_inflate call failed only because its output buffer
// was too small (a larger buffer may succeed), else 0.
int sx_inflate_ran_out(void);
