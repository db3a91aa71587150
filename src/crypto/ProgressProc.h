#pragma once

#include <functional>

class TStream;

// Called by the block loops after each full block with the stream being read; the result is ignored.
using TProgressProc = std::function<bool(TStream& Source)>;
