#pragma once
// The platform's date-time: days since 30/12/1899 as a double; the fraction is the time of day.
// Every layer stores and passes dates this way, so values compare and round-trip exactly as the
// system's own did. The routines that encode, decode and shift these values live beside this
// header (runtime namespace).

namespace runtime {
using TDateTime = double;  // days since 30/12/1899; fraction = time of day
}  // namespace runtime

using TDateTime = runtime::TDateTime;
