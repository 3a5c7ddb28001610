// What the reader hands out: a byte 0..255, or endOfInput, which is none of
// them. The stream that produces the values and the state that holds them
// both need it.
#pragma once

using CharValue = int;
inline constexpr CharValue endOfInput = -1;
