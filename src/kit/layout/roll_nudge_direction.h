// Keyboard nudging directions: left and right move across the roll, up towards its start (smaller
// y) and down along it.
#pragma once

namespace vaskel {

enum class RollNudgeDirection : unsigned char { left, right, up, down };

} // namespace vaskel
