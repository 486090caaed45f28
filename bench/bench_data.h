// Inputs shared by the benchmarks: 20 MB each of text-like bytes, of program-like bytes and of
// incompressible ones, generated the same way on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t BENCH_SIZE = 20u << 20;

const std::vector<uint8_t>& bench_text();
const std::vector<uint8_t>& bench_binary();
const std::vector<uint8_t>& bench_noise();
