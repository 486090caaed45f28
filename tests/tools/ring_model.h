// The decoder's 4096-byte ring kept as the decoder keeps it, for tests that pack runs without
// the encoder: which ring positions hold what, and how long a reference could be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ring_model {
public:
    ring_model();
    // The bytes of `data` from `at` on (at most 18) that a reference to ring position
    // `position` would reproduce, reading the bytes it writes itself as the decoder does.
    int match_length(unsigned position, const std::vector<uint8_t>& data, size_t at) const;
    // Writes one output byte at the write position and advances it.
    void put(uint8_t byte);

private:
    uint8_t bytes_[4096];
    bool valid_[4096]; // written by the run, or in the space-filled part
    unsigned write_ = 4078;
};
