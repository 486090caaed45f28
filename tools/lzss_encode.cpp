// LZSS encoder: a hash-chain match finder over the run (with the last spaces of the initial
// ring in front of it), then a greedy or an optimal choice of items, then the packed bytes.
#include "tools/lzss_encode.h"

#include <algorithm>

namespace {

constexpr int RING = 4096;
constexpr int MAX_MATCH = 18;
constexpr int MIN_MATCH = 3;
constexpr int FIRST_WRITE = RING - MAX_MATCH; // ring position of the run's first byte
// The spaces kept in front of the data: the last 18 of the space-filled ring positions, enough
// for any match into that area (it holds nothing but spaces).
constexpr int LEAD = MAX_MATCH;
constexpr int HASH_BITS = 15;
// Candidates looked at per position; long enough chains are only met on highly repetitive
// data, where a maximal match ends the search early anyway.
constexpr int CHAIN_DEPTH = 512;
constexpr uint32_t LITERAL_BITS = 9;
constexpr uint32_t REFERENCE_BITS = 17;

struct match {
    uint8_t length; // 0 when there is none of at least MIN_MATCH bytes
    uint16_t position; // ring position of its source
};

// Finds, for a text position, the longest earlier match no more than RING bytes back.
class match_finder {
public:
    explicit match_finder(const std::vector<uint8_t>& text)
        : text_(text), head_(size_t(1) << HASH_BITS, -1), previous_(RING, -1) {}

    void insert(size_t at) {
        if (at + MIN_MATCH > text_.size()) return;
        uint32_t h = hash(at);
        previous_[at & (RING - 1)] = head_[h];
        head_[h] = int64_t(at);
    }

    // Call before inserting `at` itself, so that the chain link of the position exactly RING
    // back is still intact.
    match find(size_t at) const {
        size_t limit = std::min<size_t>(MAX_MATCH, text_.size() - at);
        match best = {0, 0};
        if (limit < MIN_MATCH) return best;
        const uint8_t* here = text_.data() + at;
        size_t best_length = MIN_MATCH - 1;
        int depth = CHAIN_DEPTH;
        for (int64_t candidate = head_[hash(at)];
             candidate >= 0 && at - size_t(candidate) <= RING && depth-- > 0;
             candidate = previous_[size_t(candidate) & (RING - 1)]) {
            const uint8_t* there = text_.data() + candidate;
            if (there[best_length] != here[best_length]) continue;
            size_t length = 0;
            while (length < limit && there[length] == here[length]) length++;
            if (length > best_length) {
                best_length = length;
                best.length = uint8_t(length);
                best.position = uint16_t((FIRST_WRITE - LEAD + size_t(candidate)) & (RING - 1));
                if (length == limit) break;
            }
        }
        return best;
    }

private:
    uint32_t hash(size_t at) const {
        uint32_t key = uint32_t(text_[at]) | uint32_t(text_[at + 1]) << 8 | uint32_t(text_[at + 2]) << 16;
        return (key * 2654435761u) >> (32 - HASH_BITS);
    }

    const std::vector<uint8_t>& text_;
    std::vector<int64_t> head_;
    std::vector<int64_t> previous_;
};

// Writes items into groups of eight behind their flag byte.
class run_writer {
public:
    void literal(uint8_t byte) {
        start_item(true);
        out_.push_back(byte);
    }
    void reference(match m) {
        start_item(false);
        out_.push_back(uint8_t(m.position));
        out_.push_back(uint8_t((m.position >> 4 & 0xF0) | (m.length - MIN_MATCH)));
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    void start_item(bool is_literal) {
        if (bit_ == 8) {
            flag_at_ = out_.size();
            out_.push_back(0);
            bit_ = 0;
        }
        if (is_literal) out_[flag_at_] |= uint8_t(1 << bit_);
        bit_++;
    }

    std::vector<uint8_t> out_;
    size_t flag_at_ = 0;
    int bit_ = 8;
};

std::vector<uint8_t> encode_greedy(const std::vector<uint8_t>& text, match_finder& finder) {
    run_writer writer;
    size_t at = LEAD;
    while (at < text.size()) {
        match m = finder.find(at);
        size_t step = m.length ? m.length : 1;
        if (m.length)
            writer.reference(m);
        else
            writer.literal(text[at]);
        for (size_t k = 0; k < step; k++) finder.insert(at + k);
        at += step;
    }
    return writer.take();
}

// Every shorter length at the same source is a valid reference too, and all references cost
// the same, so the longest match per position is all the choice a cheapest parse needs.
std::vector<uint8_t> encode_optimal(const std::vector<uint8_t>& text, match_finder& finder) {
    size_t size = text.size() - LEAD;
    std::vector<match> matches(size);
    for (size_t i = 0; i < size; i++) {
        matches[i] = finder.find(LEAD + i);
        finder.insert(LEAD + i);
    }
    std::vector<uint32_t> cost(size + 1, 0);
    std::vector<uint8_t> choice(size, 1);
    for (size_t i = size; i-- > 0;) {
        cost[i] = cost[i + 1] + LITERAL_BITS;
        for (size_t length = MIN_MATCH; length <= matches[i].length; length++) {
            uint32_t candidate = cost[i + length] + REFERENCE_BITS;
            if (candidate < cost[i]) {
                cost[i] = candidate;
                choice[i] = uint8_t(length);
            }
        }
    }
    run_writer writer;
    for (size_t i = 0; i < size;) {
        if (choice[i] == 1) {
            writer.literal(text[LEAD + i]);
            i++;
        } else {
            writer.reference({choice[i], matches[i].position});
            i += choice[i];
        }
    }
    return writer.take();
}

} // namespace

std::vector<uint8_t> lzss_encode(const uint8_t* data, size_t size, lzss_parse parse) {
    std::vector<uint8_t> text(LEAD, ' ');
    text.insert(text.end(), data, data + size);
    match_finder finder(text);
    for (size_t at = 0; at < LEAD; at++) finder.insert(at);
    return parse == lzss_parse::greedy ? encode_greedy(text, finder) : encode_optimal(text, finder);
}
